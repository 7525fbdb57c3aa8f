#pragma once

// Loads Qt's own Japanese texts (qtbase_ja.qm) into the application, so the
// standard dialogs and buttons speak Japanese whatever the user's locale.
// Returns false when the translation file is not installed.
bool installQtTranslations();
