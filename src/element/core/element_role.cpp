/*
 * Converts between role numbers, roles and their captions, with roleCaption as the one source of
 * the texts.
 */
#include "element/core/element_role.h"

namespace kestrova {

// An empty optional equals neither number, so a missing role gives Unknown, not None, as does 1.5.
Role roleFromNumber(std::optional<double> number) {
    if (number == 1.0) {
        return Role::Encoder;
    }
    if (number == 2.0) {
        return Role::Decoder;
    }
    return Role::Unknown;
}

Role roleFromCaption(std::string_view caption) {
    for (const Role role : {Role::Encoder, Role::Decoder, Role::Unknown}) {
        if (caption == roleCaption(role)) {
            return role;
        }
    }
    // Reached by "-" and by any unlisted text, including "encoder" in lower case.
    return Role::None;
}

std::string_view roleCaption(Role role) {
    switch (role) {
    case Role::Encoder:
        return "ENCODER";
    case Role::Decoder:
        return "DECODER";
    case Role::Unknown:
        return "UNKNOWN";
    case Role::None:
        break;
    }
    return "-";
}

} // namespace kestrova
