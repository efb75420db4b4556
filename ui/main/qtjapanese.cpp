// SPDX-License-Identifier: MIT
#include "ui/main/qtjapanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcUi, "vorelt.ui", QtWarningMsg)

bool InstallQtJapanese()
{
    // Set only after a load succeeds, so a call that failed can try again later, and any call
    // after a success returns true without installing a second translator.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    // Owned by the application object so it lives as long as the application; on a failed load it
    // is deleted at once, since it was never installed.
    auto *loaded = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!loaded->load(QStringLiteral("qtbase_ja"), folder)) {
        qCWarning(lcUi) << "Qt's Japanese translation is missing in" << folder;
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    // Dialogs that format dates, sizes and numbers follow the language of their words.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    translator = loaded;
    return true;
}
