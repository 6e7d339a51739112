// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_line/option_grammar.h"

#include "command_line/shell_quoted.h"

#include <algorithm>
#include <vector>

namespace {

// Reads a command line from left to right against a table of rules and hands each option to a
// callback as it is met. Long options and bundles of short ones are parsed apart but meet in
// takeOne, which calls the callback and then looks for a conflict with the options taken earlier.
// Its false return travels back up to end the reading. Errors are thrown on the spot, so by then
// the callback may have taken earlier options.
CommandLineError failure(const std::string& reason) {
    // The constructor it inherits from std::runtime_error is explicit, which the check
    // does not see through the using-declaration.
    return CommandLineError(reason); // NOLINT(modernize-return-braced-init-list)
}

// An option taken so far, as the messages spell it: "-h", "--mute", "--colors=16".
struct Taken {
    // Points into the caller's table, which has to stay in place while the reading lasts.
    const OptionRule* rule;
    std::string value;
    std::string spelling;
};

class Reading {
public:
    Reading(std::span<const OptionRule> rules, const TakeOption& take)
        : rules_(rules), take_(take) {}

    // False once a Final option is taken.
    bool longOption(std::span<const std::string_view> arguments, std::size_t& index);
    bool shortOptions(std::string_view bundle);

private:
    bool takeOne(const OptionRule& rule, std::string_view value, std::string spelling);
    const OptionRule* findLong(std::string_view name) const;
    const OptionRule* findShort(char name) const;

    std::span<const OptionRule> rules_;
    // A reference, not a copy: the callback must outlive the Reading, as it does within
    // readCommandLine.
    const TakeOption& take_;
    std::vector<Taken> taken_;
};

const OptionRule* Reading::findLong(std::string_view name) const {
    const auto found = std::find_if(rules_.begin(), rules_.end(), [name](const OptionRule& rule) {
        return rule.longName == name;
    });
    return found == rules_.end() ? nullptr : &*found;
}

const OptionRule* Reading::findShort(char name) const {
    const auto found = std::find_if(rules_.begin(), rules_.end(), [name](const OptionRule& rule) {
        // Without the test for 0, a NUL character in a bundle would match the first rule that has
        // no short name.
        return rule.shortName != 0 && rule.shortName == name;
    });
    return found == rules_.end() ? nullptr : &*found;
}

bool takesValue(const OptionRule& rule) {
    return rule.kind == OptionKind::Value || rule.kind == OptionKind::Values;
}

bool Reading::takeOne(const OptionRule& rule, std::string_view value, std::string spelling) {
    // The callback runs before the conflict check, so it has already seen the second of two
    // conflicting values when the exception is thrown.
    if (!take_(GivenOption{&rule, value})) {
        throw valueRefused(rule.longName, rule.takes, value);
    }
    // Options of kind Values are not recorded, so they can be repeated with other values and never
    // conflict.
    if (rule.kind != OptionKind::Values) {
        const auto earlier =
            std::find_if(taken_.begin(), taken_.end(), [&rule](const Taken& taken) {
                return taken.rule->setting == rule.setting;
            });
        // The first match is enough, as all recorded options of one setting hold the same value.
        // The texts are compared, not their meaning: after "--colors=16", another "16" passes, but
        // "016" is a conflict even if the callback accepts it.
        if (earlier != taken_.end() && earlier->value != value) {
            throw failure(shellQuoted(earlier->spelling) + " and " + shellQuoted(spelling) +
                          " cannot both be given");
        }
        taken_.push_back({&rule, std::string(value), std::move(spelling)});
    }
    return rule.kind != OptionKind::Final;
}

bool Reading::longOption(std::span<const std::string_view> arguments, std::size_t& index) {
    const std::string_view argument = arguments[index].substr(2);
    const std::size_t equals = argument.find('=');
    // For "colors=16" equals is 6, which gives the name "colors" and the value "16". With no "=",
    // npos makes the whole argument the name.
    const std::string_view name = argument.substr(0, equals);
    const OptionRule* rule = findLong(name);
    if (rule == nullptr) {
        throw failure("unknown option " + shellQuoted("--" + std::string(name)));
    }
    const std::string spelling = "--" + std::string(rule->longName);
    if (!takesValue(*rule)) {
        if (equals != std::string_view::npos) {
            throw failure("option " + shellQuoted(spelling) + " takes no value");
        }
        return takeOne(*rule, rule->longName, spelling);
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
        // "--colors=" gives an empty value; it does not fall through to the next argument.
        value = argument.substr(equals + 1);
    } else if (index + 1 < arguments.size()) {
        // Moves the caller's index too, so its loop does not read the value as an option. The next
        // argument is taken whatever it looks like, even "--".
        value = arguments[++index];
    } else {
        throw failure("option " + shellQuoted(spelling) +
                      " needs a value: " + std::string(rule->takes));
    }
    return takeOne(*rule, value, spelling + "=" + std::string(value));
}

bool Reading::shortOptions(std::string_view bundle) {
    for (const char name : bundle) {
        const OptionRule* rule = findShort(name);
        if (rule == nullptr) {
            throw failure("unknown option " + shellQuoted(std::string("-") + name));
        }
        // Passing the long name as the value lets "-h" and "--help" agree instead of conflicting.
        // It also means that a rule with a short name must be one that takes no value.
        if (!takeOne(*rule, rule->longName, std::string("-") + name)) {
            // The rest of the bundle is dropped unread: in "-hV" with a Final h, V is not even
            // looked up.
            return false;
        }
    }
    return true;
}

} // namespace

void readCommandLine(std::span<const OptionRule> rules, std::span<const std::string_view> arguments,
                     const TakeOption& take) {
    Reading reading(rules, take);
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (argument == "--") {
            if (index + 1 < arguments.size()) {
                throw failure("unexpected argument " + shellQuoted(arguments[index + 1]));
            }
            return;
        }
        bool goesOn = true;
        if (argument.starts_with("--")) {
            // May advance index past a value given as a separate argument.
            goesOn = reading.longOption(arguments, index);
        } else if (argument.size() >= 2 && argument[0] == '-') {
            // A lone "-" is too short to get here and is refused as an operand, as is an empty
            // argument.
            goesOn = reading.shortOptions(argument.substr(1));
        } else {
            throw failure("unexpected argument " + shellQuoted(argument));
        }
        if (!goesOn) {
            return;
        }
    }
}

CommandLineError valueRefused(std::string_view longName, std::string_view takes,
                              std::string_view value) {
    return failure("option " + shellQuoted("--" + std::string(longName)) + " takes " +
                   std::string(takes) + ", not " + shellQuoted(value));
}

std::string tryHelpLine(std::string_view program) {
    return "Try '" + std::string(program) + " --help' for more information.";
}
