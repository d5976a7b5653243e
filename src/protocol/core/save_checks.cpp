/*
 * Runs the checks in a fixed order and returns the text of the first that fails, so the operator
 * sees one fault at a time. Later checks may rely on earlier ones having passed.
 */
#include "protocol/core/save_checks.h"

#include "protocol/core/address_text.h"
#include "protocol/core/element_fields.h"

namespace kestrova {

std::optional<std::string> saveCheckFailure(const SaveCheckInput& input) {
    if (!input.elementSelected) {
        return "No Network Element selected!";
    }
    if (input.txType < 0 || input.audioType < 0 || input.audioInput < 0) {
        return "Please verify that all audio fields are correct!";
    }
    // For an encoder a missing routing entry is ignored.
    if (input.decoder && input.silDetMode < 0) {
        return "Please verify that the audio routing field is correct!";
    }
    if (input.name.empty()) {
        return "Please verify that the name field is correct!";
    }
    if (auto fault = nameFault(input.name)) {
        return fault;
    }
    for (const std::string* address : {&input.ip, &input.mask, &input.gw, &input.remote}) {
        if (!Validate_IP(*address)) {
            return "Please verify that all IP fields are correct!";
        }
    }
    // Placed after the address loop, so the new address and mask have already passed Validate_IP
    // when they are judged as a move.
    if (auto fault = elementMoveFault(input.ip, input.mask, input.storedIp, input.storedMask)) {
        return fault;
    }
    if (!input.databaseExists) {
        return "The local database in your computer, is corrupted!";
    }
    return std::nullopt;
}

} // namespace kestrova
