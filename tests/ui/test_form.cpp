// SPDX-License-Identifier: MIT
// The form helper on the 96-DPI test screen (15 twips a pixel).
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include "ui/forms/form.h"
#include "ui/forms/questionbox.h"

namespace {

// The lines a label of `width` pixels would show `text` in.
QStringList wrappedLines(const QString &text, Qt::TextFormat format, const QFont &font, int width)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    if (format == Qt::RichText)
        document.setHtml(text);
    else
        document.setPlainText(text);
    document.setTextWidth(width);
    document.size(); // lays the text out
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return lines;
}

} // namespace

class TestForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A question naming a folder breaks beside the folder, never inside its Japanese words,
    // at widths where the text as it is would.
    void questionBreaksBesideThePath()
    {
        const QString folder = QStringLiteral("/home/user/Pictures/wallpapers/2024/summer/");
        const QString question = QStringLiteral("一覧イメージを ") + folder
                                 + QStringLiteral(" に保存しますか？");
        const QString joined = BreakingAtBlanks(question);
        const QFont font = QApplication::font();
        const QFontMetrics metrics(font);
        const QStringList words{QStringLiteral("一覧イメージを"), folder,
                                QStringLiteral("に保存しますか？")};
        bool plainBrokeAWord = false;
        for (int extra : {8, 30, 80, 140}) {
            const int width = metrics.horizontalAdvance(folder) + extra;
            QStringList lines = wrappedLines(joined, Qt::PlainText, font, width);
            lines.replaceInStrings(QString(QChar(0x2060)), QString());
            QCOMPARE(lines.join(QLatin1Char(' ')), question);
            for (const QString &line : lines) {
                QVERIFY2(line == words[0] || line == words[1] || line == words[2]
                             || line == words[0] + QLatin1Char(' ') + words[1]
                             || line == words[1] + QLatin1Char(' ') + words[2]
                             || line == question,
                         qPrintable(lines.join(QStringLiteral(" | "))));
            }
            for (const QString &line : wrappedLines(question, Qt::PlainText, font, width)) {
                if (!line.isEmpty() && !question.split(QLatin1Char(' ')).contains(line.split(QLatin1Char(' ')).last()))
                    plainBrokeAWord = true;
            }
        }
        QVERIFY2(plainBrokeAWord, "the widths chosen never split a word of the plain text");
        // Nothing else changes: the joiners are all there is between the characters.
        QCOMPARE(QString(joined).remove(QChar(0x2060)), question);
        QCOMPARE(BreakingAtBlanks(QStringLiteral("a b\nc d")), QStringLiteral("a b\nc d"));
    }

    void fontPolicy()
    {
        const QStringList desktopFamilies = QApplication::font().families();
        QWidget window;
        form::InitForm(&window);
        QCOMPARE(window.font().pointSize(), 9);
        QCOMPARE(window.font().families().value(0), QStringLiteral("IPAPGothic"));
        // The whole program shares the face; the desktop's families stay behind it.
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("IPAPGothic"));
        for (const QString &family : desktopFamilies)
            QVERIFY(QApplication::font().families().contains(family));
        // Applying it again changes nothing.
        const QStringList once = QApplication::font().families();
        form::ApplyProgramFont();
        QCOMPARE(QApplication::font().families(), once);
        // Controls made after InitForm take the window's font.
        auto *button = new QPushButton(QStringLiteral("O&K"), &window);
        QCOMPARE(button->font().pointSize(), 9);
    }

    void placesInTwips()
    {
        QWidget window;
        auto *button = form::Place(new QPushButton(QStringLiteral("今すぐ変更する(&C)"), &window),
                                   240, 360, 2355, 345);
        QCOMPARE(button->geometry(), QRect(16, 24, 157, 23));
        auto *small = form::Place(new QCheckBox(&window), 240, 360, 3000, 600);
        QCOMPARE(small->geometry(), QRect(16, 24, 200, 40)); // room enough: kept as laid out
    }

    // An option whose caption needs more room grows about its middle line and to the right,
    // never past its parent's border.
    void optionsGrowInsideTheirParent_data()
    {
        QTest::addColumn<bool>("radio");
        QTest::newRow("check box") << false;
        QTest::newRow("option button") << true;
    }
    void optionsGrowInsideTheirParent()
    {
        QFETCH(bool, radio);
        QWidget parent;
        parent.resize(200, 100);
        const QString caption = QStringLiteral("起動するたびにセットを変更する、とても長い説明(&E)");
        QWidget *option = radio ? static_cast<QWidget *>(new QRadioButton(caption, &parent))
                                : static_cast<QWidget *>(new QCheckBox(caption, &parent));
        // 10, 40, 40 x 4 pixels: far too small for the caption.
        form::PlaceWidget(option, 150, 600, 600, 60);
        const QRect placed = option->geometry();
        QCOMPARE(placed.left(), 10);
        QVERIFY(placed.height() > 4);
        QVERIFY(qAbs((placed.top() + placed.bottom()) / 2.0 - 41.5) <= 0.5);
        QVERIFY(placed.width() > 40);
        QVERIFY(placed.right() < 200 - 1);
    }
};

QTEST_MAIN(TestForm)
#include "test_form.moc"
