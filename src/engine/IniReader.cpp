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

qsizetype aliasFileTextStart(QByteArrayView utf8)
{
    // A byte-order mark written in front of another one, as an editor that
    // adds one without looking does, is no character of the first line either.
    const QByteArrayView doubleMark("\xEF\xBB\xBF\xEF\xBB\xBF");
    const qsizetype skipped = utf8.startsWith(doubleMark) ? 3 : 0;
    return skipped + IniLineReader::byteOrderMarkSize(utf8.sliced(skipped));
}

QList<IniSection> parseIni(const QByteArray &utf8)
{
    const QByteArrayView bytes(utf8);
    return readIniSections(bytes.sliced(aliasFileTextStart(bytes)), kAliasFileRules);
}
