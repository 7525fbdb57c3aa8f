#include "engine/IniReader.h"

namespace {

// An administrator's file, not one of the Windows settings files: none of the
// private-profile rules (CR line ends, NUL ends, value cut) applies.
constexpr IniRules kAliasFileRules{
    .codec = IniRules::Codec::Utf8,
    .lineEnds = IniRules::LineEnds::LfOrCrLf,
    .blanks = IniRules::Blanks::Unicode,
    .commentLines = true,
    .openHeaders = true,
    .emptyKeys = false,
    .nulEndsText = false,
    .maxValueBytes = -1,
};

} // namespace

const IniRules &aliasFileRules()
{
    return kAliasFileRules;
}

QByteArrayView aliasFileText(QByteArrayView utf8)
{
    // A byte-order mark written in front of another one, as an editor that
    // adds one without looking does, is no character of the first line either.
    const QByteArrayView doubleMark("\xEF\xBB\xBF\xEF\xBB\xBF");
    return utf8.startsWith(doubleMark) ? utf8.sliced(3) : utf8;
}

QList<IniSection> parseIni(const QByteArray &utf8)
{
    return readIniSections(aliasFileText(utf8), kAliasFileRules);
}
