#include "platform/core/send_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrova {
namespace {

// Refusals that say the destination cannot be reached go on; faults of the socket end the
// program; a full buffer loses the datagram as the network could.
TEST(SendFailure, TellsAnUnreachableElementFromASocketFault) {
    struct Case {
        int error;
        SendFailure failure;
    };
    const Case cases[] = {
        {0, SendFailure::None},
        {EAGAIN, SendFailure::None},
        {ENOBUFS, SendFailure::None},
        {ENETUNREACH, SendFailure::Unreachable},
        {EHOSTUNREACH, SendFailure::Unreachable},
        {ENETDOWN, SendFailure::Unreachable},
        {EHOSTDOWN, SendFailure::Unreachable},
        {EPERM, SendFailure::Unreachable},
        {EACCES, SendFailure::Unreachable},
        {EINVAL, SendFailure::Unreachable},
        {EBADF, SendFailure::Socket},
        {EMSGSIZE, SendFailure::Socket},
        {ENOTSOCK, SendFailure::Socket},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifySendError(c.error), c.failure) << c.error;
    }
}

} // namespace
} // namespace kestrova
