/*
 * Reads a device in chunks, cuts the bytes into physical lines, decodes each line strictly and
 * runs a state machine over its text to fill a record. next() drives this: readLine() finds a line
 * and calls fill() when the buffer holds no line end, and a quote still open at a line's end makes
 * next() fetch another. The line handed out is a view into the shared buffer, which fill() shifts,
 * so it must be decoded before the next readLine(). Lines are counted as they are cut, which lets
 * a decoding fault name its line.
 */
#include "platform/CsvReader.h"

#include <QIODevice>
#include <QStringDecoder>

#include "platform/Cp932.h"

namespace {

constexpr qint64 chunk = 64 * 1024;

bool utf16(CsvEncoding encoding)
{
    return encoding == CsvEncoding::Utf16LE || encoding == CsvEncoding::Utf16BE;
}

QString encodingName(CsvEncoding encoding)
{
    switch (encoding) {
    case CsvEncoding::Cp932:
        return QStringLiteral("Shift-JIS");
    case CsvEncoding::Utf16LE:
    case CsvEncoding::Utf16BE:
        return QStringLiteral("UTF-16");
    case CsvEncoding::Utf8:
    case CsvEncoding::Utf8Bom:
        break;
    }
    return QStringLiteral("UTF-8");
}

QByteArray byteOrderMark(CsvEncoding encoding)
{
    switch (encoding) {
    // Plain UTF-8 has the mark too, so a marked file opened as such does not start its first field
    // with U+FEFF.
    case CsvEncoding::Utf8:
    case CsvEncoding::Utf8Bom:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case CsvEncoding::Utf16LE:
        return QByteArrayLiteral("\xFF\xFE");
    case CsvEncoding::Utf16BE:
        return QByteArrayLiteral("\xFE\xFF");
    case CsvEncoding::Cp932:
        break;
    }
    return {};
}

// Strict decoding: any byte the encoding cannot read is a fault.
bool decodeStrictly(QStringDecoder::Encoding encoding, QByteArrayView bytes, QString &text)
{
    // Stateless makes a sequence cut short at the end an error instead of keeping it for a later
    // call. ConvertInitialBom keeps a U+FEFF at the start of the bytes as text, since each line is
    // decoded separately.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Qt's UTF-16 decoder passes lone surrogates through.
bool pairedSurrogates(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        // A proper pair is stepped over whole, so a surrogate seen by the next branch has no
        // partner.
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            ++at;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

CsvReader::CsvReader(QIODevice &device, CsvEncoding encoding, QChar separator, qint64 byteLimit)
    : m_device(device), m_encoding(encoding), m_separator(separator), m_limit(byteLimit)
{
}

CsvEncoding CsvReader::guessEncoding(QByteArrayView start)
{
    if (start.startsWith("\xEF\xBB\xBF"))
        return CsvEncoding::Utf8Bom;
    if (start.startsWith("\xFF\xFE"))
        return CsvEncoding::Utf16LE;
    if (start.startsWith("\xFE\xFF"))
        return CsvEncoding::Utf16BE;
    // A multi-byte character the sample cuts at its end is no fault.
    qsizetype end = start.size();
    // A UTF-8 character has at most four bytes, so the lead byte of a cut one is among the last
    // three. A sample ending in E6 97 finds E6 at back = 2 with length 3, and both bytes are left
    // out of the check.
    for (qsizetype back = 1; back <= 3 && back <= start.size(); ++back) {
        const auto byte = quint8(start[start.size() - back]);
        if ((byte & 0xC0) == 0xC0) { // a lead byte: does its sequence fit?
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            if (length > back)
                end = start.size() - back;
            break;
        }
        if ((byte & 0xC0) != 0x80)
            break;
    }
    QString ignored;
    // Plain ASCII and an empty sample are valid UTF-8 and end here.
    if (decodeStrictly(QStringDecoder::Utf8, start.first(end), ignored))
        return CsvEncoding::Utf8;
    return CsvEncoding::Cp932;
}

bool CsvReader::fill()
{
    if (m_ended)
        return false;
    qint64 wanted = chunk;
    if (m_limit >= 0) {
        // With a limit of 100000 the reads ask for 65536, then 34464, and the next call stops.
        wanted = std::min(wanted, m_limit - m_taken);
        if (wanted <= 0) {
            m_ended = true;
            // A file exactly as long as the limit is complete, so the flag is set only when the
            // device has more.
            m_limitReached = !m_device.atEnd();
            return false;
        }
    }
    const QByteArray more = m_device.read(wanted);
    if (more.isEmpty()) {
        m_ended = true;
        return false;
    }
    m_taken += more.size();
    // Drops the lines already handed out, which invalidates views into the buffer; unread bytes
    // now start at 0.
    m_bytes.remove(0, m_at);
    m_at = 0;
    m_bytes.append(more);
    return true;
}

void CsvReader::skipByteOrderMark()
{
    m_started = true;
    const QByteArray mark = byteOrderMark(m_encoding);
    if (mark.isEmpty())
        return;
    // A device may return fewer bytes than asked for, so reading goes on until the mark could fit
    // or the input ends.
    while (m_bytes.size() - m_at < mark.size() && fill()) {
    }
    if (QByteArrayView(m_bytes).sliced(m_at).startsWith(mark))
        m_at += mark.size();
}

bool CsvReader::readLine(QByteArrayView &line)
{
    if (!m_started)
        skipByteOrderMark();
    // Remembers how far the search got, so a line spanning several chunks is not scanned again
    // from its start.
    qsizetype searchFrom = m_at;
    for (;;) {
        qsizetype end = -1;
        if (utf16(m_encoding)) {
            // A line feed is one whole code unit: look at aligned pairs only.
            const char first = m_encoding == CsvEncoding::Utf16LE ? '\n' : '\0';
            const char second = m_encoding == CsvEncoding::Utf16LE ? '\0' : '\n';
            // The little-endian bytes 41 0A 00 4E hold 0A 00 across two characters; stepping by
            // two from the line's start passes over it.
            for (qsizetype at = searchFrom; at + 1 < m_bytes.size(); at += 2) {
                if (m_bytes[at] == first && m_bytes[at + 1] == second) {
                    end = at + 2;
                    break;
                }
            }
            // Rounds down to whole units: with 7 unread bytes the search resumes at the seventh,
            // which then pairs with the first byte of the next chunk.
            searchFrom = m_at + ((m_bytes.size() - m_at) & ~qsizetype(1));
        } else {
            // CP932 and UTF-8 never use 0x0A inside a character.
            const qsizetype at = m_bytes.indexOf('\n', searchFrom);
            end = at < 0 ? -1 : at + 1;
            searchFrom = m_bytes.size();
        }
        if (end >= 0) {
            line = QByteArrayView(m_bytes).sliced(m_at, end - m_at);
            m_at = end;
            ++m_line;
            return true;
        }
        // Saved because fill() resets m_at. With m_at 100 and searchFrom 160, the search resumes
        // at 60.
        const qsizetype consumed = m_at;
        if (!fill()) {
            if (m_limitReached || m_at >= m_bytes.size())
                return false; // a line the preview's limit cuts is left out
            // The input ended without a line feed: what is left is the last line.
            line = QByteArrayView(m_bytes).sliced(m_at);
            m_at = m_bytes.size();
            ++m_line;
            return true;
        }
        searchFrom -= consumed; // fill() moved the unread bytes to the front
    }
}

QString CsvReader::decode(QByteArrayView bytes) const
{
    QString text;
    bool valid = true;
    switch (m_encoding) {
    case CsvEncoding::Utf8:
    case CsvEncoding::Utf8Bom:
        // The lenient decoder puts U+FFFD in place of bad bytes. The strict pass then tells a
        // fault from a U+FFFD the file really contains.
        text = QString::fromUtf8(bytes);
        // Only a line showing the replacement character can hold a fault.
        if (text.contains(QChar::ReplacementCharacter))
            valid = decodeStrictly(QStringDecoder::Utf8, bytes, text);
        break;
    case CsvEncoding::Cp932: {
        text = Cp932::decode(bytes);
        // The bytes that do not survive the way back are those without a
        // character (CP932's own mapping never fails otherwise).
        const auto back = Cp932::encode(text);
        // The bytes 0x81 0x20 decode to U+30FB and come back as 0x81 0x45, so they differ; a real
        // 0x81 0x45 passes. A dropped lead byte makes the result shorter.
        valid = back && QByteArrayView(*back) == bytes;
        break;
    }
    case CsvEncoding::Utf16LE:
        valid = decodeStrictly(QStringDecoder::Utf16LE, bytes, text) && pairedSurrogates(text);
        break;
    case CsvEncoding::Utf16BE:
        valid = decodeStrictly(QStringDecoder::Utf16BE, bytes, text) && pairedSurrogates(text);
        break;
    }
    // m_line is the line just cut, which in a record with line breaks may lie below the line the
    // record starts on.
    if (!valid)
        throw ECsvError(QString::fromUtf8("%1 行目に %2 として読めないバイトがあります")
                            .arg(m_line)
                            .arg(encodingName(m_encoding)),
                        m_line);
    return text;
}

bool CsvReader::next(CsvRecord &record)
{
    QByteArrayView bytes;
    if (!readLine(bytes)) {
        record.fields.clear();
        return false;
    }
    record.line = m_line;
    QString line = decode(bytes);

    // The record's fields are filled in place, keeping the room their texts
    // had in the record before.
    std::size_t count = 0;
    // Points into the vector, which may move when it grows, so startField() sets it anew for each
    // field.
    CsvField *field = nullptr;
    auto startField = [&] {
        if (count == record.fields.size())
            record.fields.emplace_back();
        field = &record.fields[count++];
        field->text.resize(0);
        field->quoted = false;
    };
    // Cuts off fields left from a longer record before: after five fields, a record of three keeps
    // three.
    auto finish = [&] { record.fields.resize(count); };
    enum { FieldStart, Unquoted, Quoted, QuoteInQuoted } state = FieldStart;
    // A record has at least one field, so a blank line gives one empty unquoted field.
    startField();
    const char16_t separator = m_separator.unicode();
    for (;;) {
        const QStringView text(line);
        // The line's own end, outside quotes, ends the record.
        qsizetype length = text.size();
        // Only the unquoted states stop at this length. Inside quotes the text is copied up to its
        // full size, line end included.
        if (text.endsWith(u'\n'))
            length -= text.endsWith(u"\r\n") ? 2 : 1;
        qsizetype i = 0;
        while (i < text.size()) {
            if (state == Quoted) {
                const qsizetype quote = text.indexOf(u'"', i);
                const qsizetype end = quote < 0 ? text.size() : quote;
                field->text += text.sliced(i, end - i);
                if (quote < 0)
                    break;
                state = QuoteInQuoted;
                i = quote + 1;
                continue;
            }
            // After "a," the second field has been started already and stays empty.
            if (i >= length) {
                finish();
                return true;
            }
            const char16_t c = text[i].unicode();
            switch (state) {
            case FieldStart:
                if (c == u'"') {
                    field->quoted = true;
                    state = Quoted;
                    ++i;
                } else if (c == separator) {
                    startField();
                    ++i;
                } else {
                    // The position does not move: the next turn reads this character as part of
                    // the value.
                    state = Unquoted;
                }
                break;
            case Unquoted: {
                qsizetype end = i;
                // A quote inside an unquoted value is ordinary text, so a"b is read as it stands.
                while (end < length && text[end].unicode() != separator)
                    ++end;
                field->text += text.sliced(i, end - i);
                i = end;
                if (end < length) { // the separator
                    startField();
                    state = FieldStart;
                    ++i;
                }
                break;
            }
            case QuoteInQuoted:
                // In "a""b" the second quote leads here, the third adds one quote and reopens the
                // value, and the last one is followed by the line end, which finishes a"b.
                if (c == u'"') {
                    field->text += u'"';
                    state = Quoted;
                } else if (c == separator) {
                    startField();
                    state = FieldStart;
                } else {
                    throw ECsvError(QString::fromUtf8("%1 行目: 引用符で囲まれた値の後に文字があります").arg(m_line),
                                    m_line);
                }
                ++i;
                break;
            case Quoted:
                break;
            }
        }
        if (state != Quoted) {
            finish(); // the last line of the file, without a line end
            return true;
        }
        // A line break inside quotes belongs to the value: the record goes on.
        if (!readLine(bytes)) {
            // The closing quote may lie beyond the preview's limit, so the record is dropped
            // without an error.
            if (m_limitReached) {
                record.fields.clear();
                return false;
            }
            throw ECsvError(QString::fromUtf8("%1 行目で始まる引用符が閉じていません").arg(record.line),
                            record.line);
        }
        line = decode(bytes);
    }
}
