#include "iphlpapi/dhclient.h"

#include "iphlpapi/text.h"

#include <ctime>
#include <span>

namespace wenlo::iphlpapi {

namespace {

/// One token of dhclient's configuration syntax; quoted text is a value, never punctuation or a keyword.
struct Token {
    std::string_view text;
    bool quoted = false;

    bool Is(std::string_view word) const { return !quoted && text == word; }
    bool Is(char mark) const { return !quoted && text.size() == 1 && text[0] == mark; }
};

/// Splits dhclient's configuration syntax into tokens as they are asked for: words, quoted strings
/// (without quotes), and the punctuation { } ; as tokens of their own. Comments run from # to the end of
/// the line. Two tokens are in view at a time, as a block's start ("lease {") is two.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {
        has_[0] = Lex(token_[0]);
        has_[1] = has_[0] && Lex(token_[1]);
    }

    bool AtEnd() const { return !has_[0]; }
    const Token& Current() const { return token_[0]; }
    /// Whether a lease block begins here.
    bool OpensBlock() const { return has_[1] && token_[0].Is("lease") && token_[1].Is('{'); }
    void Advance() {
        token_[0] = token_[1];
        has_[0] = has_[1];
        has_[1] = has_[0] && Lex(token_[1]);
    }

private:
    bool Lex(Token& token) {
        const std::size_t n = text_.size();
        std::size_t i = at_;
        for (;;) {
            // NUL bytes are what a write cut short leaves behind it: they part words as blanks do.
            while (i < n && (Blank(text_[i]) || text_[i] == '\0'))
                ++i;
            if (i < n && text_[i] == '#') {
                while (i < n && text_[i] != '\n')
                    ++i;
                continue;
            }
            break;
        }
        if (i >= n) {
            at_ = n;
            return false;
        }
        const char c = text_[i];
        if (c == '{' || c == '}' || c == ';') {
            token = {text_.substr(i, 1), false};
            at_ = i + 1;
        } else if (c == '"') {
            const std::size_t start = ++i;
            while (i < n && text_[i] != '"' && text_[i] != '\n') {
                if (text_[i] == '\\' && i + 1 < n)
                    ++i;
                ++i;
            }
            const std::size_t end = i < n ? i : n;
            token = {text_.substr(start, end - start), true};
            at_ = i < n ? i + 1 : n;
        } else {
            const std::size_t start = i;
            while (i < n && !Blank(text_[i]) && text_[i] != '\0' && text_[i] != '{' && text_[i] != '}' &&
                   text_[i] != ';' && text_[i] != '"' && text_[i] != '#')
                ++i;
            token = {text_.substr(start, i - start), false};
            at_ = i;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    Token token_[2];
    bool has_[2] = {false, false};
};

/// A signed decimal number as scanf's %d reads it (leading blanks skipped); p is left after it.
bool ScanInt(std::string_view text, std::size_t& p, int& value) {
    while (p < text.size() && Blank(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    const std::size_t start = p;
    long long number = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        number = number * 10 + (text[p++] - '0');
        if (number > 99999999) // far beyond any field of a date; a longer number is not one
            return false;
    }
    if (p == start)
        return false;
    value = static_cast<int>(negative ? -number : number);
    return true;
}

/// Three numbers parted by sep (whatever follows the third is not looked at).
bool ScanTriple(std::string_view text, char sep, int (&out)[3]) {
    std::size_t p = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && (p >= text.size() || text[p++] != sep))
            return false;
        if (!ScanInt(text, p, out[i]))
            return false;
    }
    return true;
}

/// "2 2024/01/31 12:00:00" (weekday, date, time, UTC) or "epoch 1706702400".
std::optional<std::int64_t> ParseDhclientTime(std::span<const std::string_view> words) {
    if (words.size() == 2 && words[0] == "epoch")
        return ParseLeaseEpoch(words[1]);
    if (words.size() != 3)
        return std::nullopt;
    int date[3], clock[3];
    if (!ScanTriple(words[1], '/', date) || !ScanTriple(words[2], ':', clock))
        return std::nullopt;
    const int year = date[0], month = date[1], day = date[2], hour = clock[0], minute = clock[1], second = clock[2];
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return LeaseEpoch(static_cast<std::int64_t>(timegm(&tm)));
}

/// Addresses of a list option: "10.0.0.1, 10.0.0.2" arrives as words with commas in them.
std::vector<std::uint32_t> ParseAddressList(std::span<const std::string_view> words) {
    std::vector<std::uint32_t> result;
    for (std::string_view word : words) {
        while (!word.empty()) {
            const std::size_t comma = word.find(',');
            if (auto address = ParseIpv4(Trim(word.substr(0, comma))))
                result.push_back(*address);
            if (comma == std::string_view::npos)
                break;
            word.remove_prefix(comma + 1);
        }
    }
    return result;
}

struct Block {
    std::string_view interface;
    Lease lease;
};

/// Whether a statement that begins with these words can tell anything the report uses; the words of
/// the others are not kept.
bool Wanted(std::span<const std::string_view> st) {
    if (st[0] == "interface" || st[0] == "fixed-address" || st[0] == "expire")
        return true;
    if (st[0] != "option")
        return false;
    return st.size() < 2 || st[1] == "dhcp-server-identifier" || st[1] == "dhcp-lease-time" ||
           st[1] == "netbios-name-servers";
}

void ApplyStatement(std::span<const std::string_view> st, Block& block) {
    if (st.empty())
        return;
    const auto rest = st.subspan(1);
    if (st[0] == "interface" && st.size() == 2) {
        block.interface = st[1];
    } else if (st[0] == "fixed-address" && st.size() == 2) {
        block.lease.address = ParseIpv4(st[1]).value_or(0);
    } else if (st[0] == "expire") {
        block.lease.expires = ParseDhclientTime(rest);
    } else if (st[0] == "option" && st.size() >= 3) {
        const auto values = st.subspan(2);
        if (st[1] == "dhcp-server-identifier" && values.size() == 1) {
            block.lease.server = ParseIpv4(values[0]).value_or(0);
        } else if (st[1] == "dhcp-lease-time" && values.size() == 1) {
            block.lease.seconds = ParseLeaseSeconds(values[0]);
        } else if (st[1] == "netbios-name-servers") {
            block.lease.wins = ParseAddressList(values);
        }
    }
}

/// Calls f(block) for each complete lease block of a dhclient lease file, in file order, in one pass
/// over the text. A block that another one interrupts was cut off (a write that did not finish) and is
/// skipped.
template <typename F> void ForEachDhclientBlock(std::string_view text, F&& f) {
    Lexer lexer(text);
    std::vector<std::string_view> statement;
    while (!lexer.AtEnd()) {
        if (!lexer.OpensBlock()) {
            lexer.Advance();
            continue;
        }
        lexer.Advance();
        lexer.Advance();
        Block block;
        statement.clear();
        bool skipping = false; // the statement's words are of no use
        int depth = 1;
        while (!lexer.AtEnd() && depth > 0 && !lexer.OpensBlock()) {
            const Token token = lexer.Current();
            lexer.Advance();
            if (token.Is('{') || token.Is('}') || token.Is(';')) {
                if (token.Is(';') && depth == 1 && !skipping)
                    ApplyStatement(statement, block);
                depth += token.Is('{') ? 1 : token.Is('}') ? -1 : 0;
                statement.clear();
                skipping = false;
            } else if (!skipping) {
                statement.push_back(token.text);
                // Decided on the first two words (an option's name is its second).
                if (statement.size() <= 2 && !Wanted(statement)) {
                    skipping = true;
                    statement.clear();
                }
            }
        }
        if (depth == 0)
            f(block);
    }
}

} // namespace

std::optional<Lease> ParseDhclientLeases(std::string_view text, std::string_view interface, bool anyInterface,
                                         const std::vector<std::uint32_t>& acceptable) {
    std::optional<Lease> last;
    ForEachDhclientBlock(text, [&](const Block& block) {
        const bool forUs = block.interface.empty() ? anyInterface : block.interface == interface;
        if (forUs && (acceptable.empty() || AcceptableLease(block.lease, acceptable)))
            last = block.lease;
    });
    return last;
}

std::vector<std::pair<std::string, Lease>> ParseNamedDhclientLeases(std::string_view text) {
    std::vector<std::pair<std::string, Lease>> leases;
    ForEachDhclientBlock(text, [&](const Block& block) {
        if (!block.interface.empty())
            leases.emplace_back(std::string(block.interface), block.lease);
    });
    return leases;
}

} // namespace wenlo::iphlpapi
