/*
 * Builds the text that goes before an answer's body. The status code is written as given and its
 * phrase looked up, so a code missing from the table goes out with the phrase of the default case.
 */
#include "exporter/core/http_response.h"

namespace kestrova {

std::string_view statusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Internal Server Error";
    }
}

std::string answerHead(int status, std::string_view contentType, std::size_t bodyLength,
                       bool keepAlive, const HeaderFields& extra) {
    // The Connection field is written only to close, since an HTTP/1.1 connection stays open by
    // default.
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " +
                       std::string(statusText(status)) +
                       "\r\nContent-Type: " + std::string(contentType) +
                       "\r\nContent-Length: " + std::to_string(bodyLength) +
                       (keepAlive ? "\r\n" : "\r\nConnection: close\r\n");
    // Extra fields follow in the order given, and a repeated name is sent repeatedly.
    for (const auto& [name, value] : extra) {
        head.append(name).append(": ").append(value).append("\r\n");
    }
    return head + "\r\n";
}

} // namespace kestrova
