#pragma once

#include <QString>

// A theme list as the theme tool gives it: the original look, which leaves light or dark to the desktop, a dark
// theme with colours of its own and a light one without.
inline const QString kThemes = QStringLiteral(
    R"([{"id": "classic", "name": "Classic"},
        {"id": "midnight", "name": "Midnight", "dark": true, "colors": {"ink": "#0f1420", "panel": "#172033",
         "paper": "#e4e8f1", "emerald": "#4fc3a1", "coral": "#f07167", "gold": "#7aa2f7"}},
        {"id": "sage", "name": "Sage", "dark": false}])");
