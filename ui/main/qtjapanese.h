// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUi)

// Qt's own texts (standard buttons, the file dialog) in Japanese, whatever the locale: the
// whole interface is Japanese. Loads qtbase_ja.qm from Qt's translations folder; false (and
// logged) when it is not installed. Call once, after the application object exists.
bool InstallQtJapanese();
