#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Every file of the program is CP932 text: without a working codec each of them
// would read as empty and writes would fail. The program checks the codec once
// at start-up and stops with this message instead.
namespace Cp932Check {

using Decoder = std::function<QString(const QByteArray &)>;
using Encoder = std::function<std::optional<QByteArray>(const QString &)>;

// Empty when a known sample reads and writes as Windows' code page 932 does;
// otherwise the message to show before the program stops.
QString fault();
QString fault(const Decoder &decode, const Encoder &encode);

} // namespace Cp932Check
