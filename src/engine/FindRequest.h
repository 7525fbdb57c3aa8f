#pragma once

#include <QString>

// What a search of the view looks for: text in one column's text form (or
// in any column's), as a part, the whole, or the start of it.
struct FindRequest {
    enum class Match { Part, Whole, Prefix };

    QString text;
    int column = -1; // -1: every column
    Match match = Match::Part;
    bool caseSensitive = false;
};
