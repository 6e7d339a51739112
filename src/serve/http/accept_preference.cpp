// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/accept_preference.h"

#include <charconv>
#include <string>

namespace {

// A quality in thousandths, as the header writes it to three decimals at most.
constexpr int FULL_QUALITY = 1000;

// Blank text is handled apart, since find_first_not_of then gives npos, which substr cannot start
// from.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Media types compare without regard to case; only A to Z change, whatever the locale.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& character : out) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return out;
}

// "q=0.8" to 800; a quality that does not read as one counts as none.
int qualityOf(std::string_view value) {
    if (value == "1" || value.starts_with("1.")) {
        return FULL_QUALITY;
    }
    if (!value.starts_with("0")) {
        return 0;
    }
    // At most three decimals are kept and then padded with zeros to read as thousandths: "0.8"
    // gives "8", then "800"; "0.85" gives 850; a bare "0" gives "000".
    std::string digits(value.size() > 2 && value[1] == '.' ? value.substr(2, 3) : "");
    digits.resize(3, '0');
    int thousandths = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), thousandths);
    return thousandths;
}

struct RangeMatch {
    int specificity = -1; // 0 for */*, 1 for type/*, 2 for the type itself
    int quality = 0;
};

// The range's match for mediaType ("text/html"), with the range's quality.
RangeMatch matchOf(std::string_view range, std::string_view mediaType) {
    const auto parameters = range.find(';');
    const std::string type = lowered(trimmed(range.substr(0, parameters)));
    RangeMatch match;
    const std::string_view major = mediaType.substr(0, mediaType.find('/') + 1);
    if (type == mediaType) {
        match.specificity = 2;
    } else if (type == std::string(major) + "*") {
        match.specificity = 1;
    } else if (type == "*/*") {
        match.specificity = 0;
    } else {
        return match;
    }
    match.quality = FULL_QUALITY;
    std::string_view rest = parameters == std::string_view::npos ? "" : range.substr(parameters);
    while (!rest.empty()) {
        // At the start of each round rest begins with a semicolon; dropping it lets the next
        // search find the following one, and makes the loop end.
        rest.remove_prefix(1);
        const std::string_view parameter = trimmed(rest.substr(0, rest.find(';')));
        // After the last parameter find gives npos, which remove_prefix must not get, so the step
        // is held to what is left.
        rest.remove_prefix(std::min(rest.find(';'), rest.size()));
        if (parameter.starts_with("q=") || parameter.starts_with("Q=")) {
            match.quality = qualityOf(parameter.substr(2));
        }
    }
    return match;
}

int qualityFor(std::string_view accept, std::string_view mediaType) {
    RangeMatch best;
    while (!accept.empty()) {
        const auto comma = accept.find(',');
        const RangeMatch match = matchOf(accept.substr(0, comma), mediaType);
        // Strictly greater, so of two equally specific ranges the first one counts.
        if (match.specificity > best.specificity) {
            best = match;
        }
        accept.remove_prefix(comma == std::string_view::npos ? accept.size() : comma + 1);
    }
    return best.quality;
}

} // namespace

bool prefersHtml(std::string_view accept) {
    if (trimmed(accept).empty()) {
        return false;
    }
    return qualityFor(accept, "text/html") > qualityFor(accept, "text/plain");
}
