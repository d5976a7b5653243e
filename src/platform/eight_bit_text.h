#pragma once

#include <QString>

#include <string>

namespace kestrova {

// nms.ini and the element datagrams hold 8-bit text: one byte per character, its low 8 bits.
inline std::string toEightBit(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

inline QString fromEightBit(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace kestrova
