#include "core/base/Redaction.h"
#include "core/base/AppDelegate.h"
#include "core/base/Settings.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {
QMutex g_lock;
QStringList g_secrets;
QStringList g_names;   // masked only as whole values

// Every form of every registered secret in one automaton (Aho-Corasick): one
// pass over a text finds, at each place, the longest secret that ends there.
class SecretMatcher {
public:
    SecretMatcher() : m_nodes(1) {}
    explicit SecretMatcher(const QStringList &secrets) : m_nodes(1)
    {
        for (const QString &secret : secrets) {
            int node = 0;
            for (const QChar c : secret) {
                int next = child(node, c.unicode());
                if (next < 0) {
                    next = int(m_nodes.size());
                    auto &kids = m_nodes[node].next;
                    kids.insert(std::lower_bound(kids.begin(), kids.end(), std::pair(c.unicode(), 0)),
                                {c.unicode(), next});
                    m_nodes.emplace_back();
                }
                node = next;
            }
            m_nodes[node].longest = int(secret.size());
        }
        // Breadth first, so that a node's fallback (the longest end of its
        // text that is a node too) is complete before the node is.
        std::vector<int> queue;
        for (const auto &kid : m_nodes[0].next) queue.push_back(kid.second);
        for (size_t i = 0; i < queue.size(); ++i) {
            Node &n = m_nodes[queue[i]];
            n.longest = std::max(n.longest, m_nodes[n.fallback].longest);
            for (const auto &[c, kid] : n.next) {
                m_nodes[kid].fallback = queue[i] == 0 ? 0 : step(n.fallback, c);
                queue.push_back(kid);
            }
        }
    }
    bool isEmpty() const { return m_nodes.size() == 1; }
    // The state after c; the first state is 0.
    int step(int state, char16_t c) const
    {
        for (;;) {
            if (const int next = child(state, c); next >= 0) return next;
            if (state == 0) return 0;
            state = m_nodes[state].fallback;
        }
    }
    // The length of the longest secret that ends where state stands, 0 for none.
    int longest(int state) const { return m_nodes[state].longest; }

private:
    struct Node {
        std::vector<std::pair<char16_t, int>> next;   // by character
        int fallback = 0;
        int longest = 0;
    };
    int child(int node, char16_t c) const
    {
        const auto &kids = m_nodes[node].next;
        const auto it = std::lower_bound(kids.begin(), kids.end(), std::pair(c, 0));
        return it != kids.end() && it->first == c ? it->second : -1;
    }
    std::vector<Node> m_nodes;
};
std::shared_ptr<const SecretMatcher> g_matcher = std::make_shared<SecretMatcher>();

std::shared_ptr<const SecretMatcher> secretMatcher()
{
    QMutexLocker locker(&g_lock);
    return g_matcher;
}

// Secret key names, matched as whole keys. Any key ending in "token" or
// "password" counts ("EXAM_TOKEN", "ExamToken", "QuarrowAccessToken");
// "store_code", "actionCode" and "print_code" are not secrets. The customer's
// data that the recycling partner takes ("username", "phone", "address",
// "ssn", the identity-card pictures) counts as secret too; its e-mail is masked
// by value (the operator's feedback e-mail stays in the trace).
const char kKeys[] = "(?:[a-z0-9_]*token|[a-z0-9_]*password|entrance_code|sms_code|smscode|verify_code|"
                     "verification_code|auth_code|passwd|pwd|secret|authorization|"
                     "username|phone|address|ssn|front_pic|back_pic)";

// Where a value ends. Every pattern below takes its value ends from here, and
// each runs on text as it was written (a queued trace line is read back from
// its one-line form first), so no stage masks further than another.
//
// Always an end: white space, line and paragraph separators, control and
// format characters (U+0085 among them), a quote and "&".
const char kEndChars[] = R"(\s\p{Z}\p{Cc}\p{Cf}"'&)";
// Those ends written as escapes inside the text, as JSON or oneLine writes
// them: \n, \r, \t, \" and \uXXXX for a control, format or separator
// character or a surrogate half. Other escapes stay in the value.
const char kEscapedEnd[] = R"(\\(?:(?-i:[nrt])|["']|u(?:00[01][0-9a-f]|007f|00[89][0-9a-f]|00a0|00ad|061c|1680|180e|)"
                           R"(20[0-2][0-9a-f]|205f|206[0-9a-f]|3000|feff|fff[9ab]|d[89a-f][0-9a-f]{2})))";
// In a dump ("key = value;", "key: value, other: ..."), also a separator.
const char kDumpEnds[] = R"(;,}\])";
// In an address's query or fragment, "&" and "#" only: there ",", ";" and
// brackets are the value's own characters.
const char kQueryEnds[] = "#";
// In a percent-encoded address held in another address, its ends as one more
// level of encoding writes them ("%26", "%2526", ...; "+" is a space).
const char kEncodedEnd[] = "(?:25)*+(?:2[02367]|0[9ad]|3[ce])";

// A bare value: up to its first end, raw or escaped.
QString bareValue(const char *ends)
{
    return QStringLiteral(R"((?:[^%1%2\\]++|(?!%3)\\)++)")
        .arg(QLatin1String(kEndChars), QLatin1String(ends), QLatin1String(kEscapedEnd));
}

// Before a key: anything but a letter, digit or "_"; a percent-escape, or a
// line break or separator written as an escape, counts as such too.
const char kKeyStart[] = R"((?:(?<![A-Za-z0-9_])|(?<=%[0-9a-f]{2})|(?<=\\(?-i:[nrt]))|(?<=\\u[0-9a-f]{4})))";

// A quoted value: a JSON string with its escapes, or a JSON string inside
// another JSON string (delimited by \" and escaped once more), or a
// single-quoted value. None runs over a raw line break: a string never holds one.
const char kQuoted[] =
    R"re(\\"(?>(?:\\\\\\\\)*+\\\\\\"|[^"\\\p{Cc}\p{Zl}\p{Zp}]++|\\++(?![\p{Cc}\p{Zl}\p{Zp}"]))*+(?:\\\\\\\\)*+\\")re"
    R"re(|"(?>[^"\\\p{Cc}\p{Zl}\p{Zp}]++|\\[^\p{Cc}\p{Zl}\p{Zp}])*+"|'[^'\p{Cc}\p{Zl}\p{Zp}]*+')re";

const QRegularExpression &keyValuePattern()
{
    // key, optional closing quote, ":" or "=" (spaces around it, never a line
    // break or tab: an empty value does not take the next line's), then the
    // value. An address's key=value is the query pattern's: its value ends
    // elsewhere.
    static const QRegularExpression re(
        QStringLiteral("(?!(?<=[?&#])%2=)%1(%2)((?:\\\\?[\"'])? *[:=] *)(?<value>%3|%4)")
            .arg(QLatin1String(kKeyStart), QLatin1String(kKeys), QLatin1String(kQuoted), bareValue(kDumpEnds)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &queryPattern()
{
    // key=value in an address's query or fragment.
    static const QRegularExpression re(
        QStringLiteral("(?<=[?&#])(%1)(=)(?<value>%2)").arg(QLatin1String(kKeys), bareValue(kQueryEnds)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &encodedPattern()
{
    // key%3Dvalue (or key%253Dvalue, ...) in an address encoded into another
    // one, also as encoded JSON (%22key%22%3A%22value%22). A deeper escape
    // than the key's own "=" is part of the value.
    static const QRegularExpression re(
        QStringLiteral("%1(%2)((?:%(?:25)*+2[27])?%(?<lvl>(?:25)*+)3[ad](?:%\\k<lvl>2[27])?)"
                       "(?<value>(?:[^%3%4%\\\\+]++|(?!%5)\\\\|%(?=\\k<lvl>25)|%(?!%6))++)")
            .arg(QLatin1String(kKeyStart), QLatin1String(kKeys), QLatin1String(kEndChars), QLatin1String(kQueryEnds),
                 QLatin1String(kEscapedEnd), QLatin1String(kEncodedEnd)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &debugDumpPattern()
{
    // Qt's map dumps: ("EXAM_TOKEN", QVariant(QString, "value")), the value with
    // escapes (and, as a JSON string, never over a raw line break).
    static const QRegularExpression re(
        QStringLiteral(R"re((?<![A-Za-z0-9_])(%1)("\s*,\s*QVariant\([^,]*,\s*))re"
                       R"re((?<value>"(?>[^"\\\p{Cc}\p{Zl}\p{Zp}]++|\\[^\p{Cc}\p{Zl}\p{Zp}])*+"))re")
            .arg(QLatin1String(kKeys)),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// text for the patterns: a lone surrogate half, which makes a regular
// expression match nothing at all, read as a control character (an end).
// The length stays, so positions hold for text.
QString matchable(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) ++i;
        else if (c.isSurrogate()) out[i] = QChar(0x1a);
    }
    return out;
}

// A stretch of the text that is masked: [start, end).
struct Span {
    qsizetype start;
    qsizetype end;
};

// Whether [from, to) lies inside one of the stretches secrets holds (sorted,
// apart from each other).
bool insideSecret(const QList<Span> &secrets, qsizetype from, qsizetype to)
{
    const auto after = std::upper_bound(secrets.cbegin(), secrets.cend(), from,
                                        [](qsizetype at, const Span &s) { return at < s.start; });
    return after != secrets.cbegin() && to <= std::prev(after)->end;
}

// The value of every match of re in text, as a span; a quoted value keeps
// its quotes (JSON and dumps stay readable). A key whose name and separator
// stand inside a registered secret is that secret's text, not a key.
void addKeyedSpans(const QRegularExpression &re, const QString &text, const QList<Span> &secrets, QList<Span> &spans)
{
    static const QString value = QStringLiteral("value");
    auto it = re.globalMatch(matchable(text));
    while (it.hasNext()) {
        const auto m = it.next();
        qsizetype separatorEnd = m.capturedEnd(2);
        while (separatorEnd > m.capturedStart(2) && text.at(separatorEnd - 1).isSpace()) --separatorEnd;
        if (insideSecret(secrets, m.capturedStart(1), separatorEnd)) continue;
        const QString v = m.captured(value);
        const qsizetype quote = v.startsWith(QLatin1String("\\\""))                                 ? 2
                                : v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\'')) ? 1
                                                                                                    : 0;
        const qsizetype start = m.capturedStart(value) + quote;
        spans.append({start, qMax(start, m.capturedEnd(value) - quote)});
    }
}

// The output of masking, written one character or mask at a time and read
// through the secrets' automaton as it is written. Where a secret ends in
// it (masking joined kept text and a mask into one: "x" + "***" where "x***"
// is a secret), that secret and the masks it touches become one mask. Each
// such step takes at least one kept character for good, so the whole is
// linear in the text's length.
class MaskWriter {
public:
    MaskWriter(const SecretMatcher &matcher, qsizetype size) : m_matcher(matcher)
    {
        m_out.reserve(size);
        m_maskOf.reserve(size_t(size));
        m_state.reserve(size_t(size) + 1);
        m_state.push_back(0);
    }
    void keep(QChar c)
    {
        put(c, -1);
        if (!found()) return;
        cutJoined();
        mask();
    }
    // A mask right after a mask is the same mask.
    void mask()
    {
        for (;;) {
            if (!m_maskOf.empty() && m_maskOf.back() >= 0) return;
            const qsizetype start = m_out.size();
            bool joined = false;
            for (const char c : std::string_view(Redaction::Mask)) {
                put(QLatin1Char(c), start);
                if ((joined = found())) break;
            }
            if (!joined) return;
            cutJoined();
        }
    }
    QString take() { return std::move(m_out); }

private:
    bool found() const { return m_matcher.longest(m_state.back()) > 0; }
    void put(QChar c, qsizetype mask)
    {
        m_out += c;
        m_maskOf.push_back(mask);
        m_state.push_back(m_matcher.step(m_state.back(), c.unicode()));
    }
    // A secret ends at the output's end: the output is cut back to its start
    // (or the start of the mask it begins in), where one mask takes its place.
    void cutJoined()
    {
        qsizetype from = m_out.size() - m_matcher.longest(m_state.back());
        if (m_maskOf[size_t(from)] >= 0) from = m_maskOf[size_t(from)];
        m_out.truncate(from);
        m_maskOf.resize(size_t(from));
        m_state.resize(size_t(from) + 1);
    }

    const SecretMatcher &m_matcher;
    QString m_out;
    std::vector<qsizetype> m_maskOf;   // per output character: where its mask starts, or -1
    std::vector<int> m_state;   // the automaton's state before each output character, and after the last
};

// The text with every span masked: spans that overlap or touch are one mask,
// and an empty span (an empty quoted value) is a mask of its own. No secret
// is left in the result, also where masking joined text into one again.
QString applySpans(const QString &text, const QList<Span> &spans, const SecretMatcher &matcher)
{
    if (spans.isEmpty()) return text;
    // How many spans begin minus how many end at each place; an empty span's place.
    std::vector<int> opened(size_t(text.size()) + 1, 0);
    std::vector<bool> empty(size_t(text.size()) + 1, false);
    for (const Span &s : spans) {
        if (s.end > s.start) {
            ++opened[size_t(s.start)];
            --opened[size_t(s.end)];
        } else {
            empty[size_t(s.start)] = true;
        }
    }
    MaskWriter out(matcher, text.size());
    int covering = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        covering += opened[size_t(i)];
        if (covering > 0) {
            out.mask();
            continue;
        }
        if (empty[size_t(i)]) out.mask();
        out.keep(text.at(i));
    }
    if (empty[size_t(text.size())]) out.mask();
    return out.take();
}

// Cheap test before the patterns run: most trace lines name no secret key.
bool mayHoldSecretKey(const QString &text)
{
    static const char *const hints[] = {"token", "code",  "pass", "pwd", "secret", "authorization",
                                        "user",  "phone", "mail", "ssn", "_pic",   "address"};
    for (const char *hint : hints)
        if (text.contains(QLatin1String(hint), Qt::CaseInsensitive)) return true;
    return false;
}

QtMessageHandler g_previousHandler = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt's own messages are console lines like ours.
    const QString clean = Redaction::logLine(message);
    if (g_previousHandler) g_previousHandler(type, context, clean);
    else fprintf(stderr, "%s\n", clean.toLocal8Bit().constData());
}
}   // namespace

namespace {
// What may stand right before and right after a whole value: a quote, the
// "=" or ":" before it, a separator, an escape or a line end after it (as
// raw characters or percent-escaped). White space alone never does, so a
// name that is a common word is never masked inside a sentence.
bool opensValue(QChar c) { return QStringView(u"\"'=:([{,;&?#|").contains(c); }
bool closesValue(QChar c)
{
    return QStringView(u"\"'&;,)]}#|\\").contains(c) || c.category() == QChar::Other_Control
           || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}
bool isEncoded(QStringView text, qsizetype at, QStringView escapes)
{
    if (at < 0 || at + 3 > text.size() || text.at(at) != QLatin1Char('%')) return false;
    const QString hex = text.mid(at + 1, 2).toString().toUpper();
    for (qsizetype i = 0; i + 2 <= escapes.size(); i += 2)
        if (escapes.mid(i, 2) == hex) return true;
    return false;
}
bool startsValue(QStringView text, qsizetype start)
{
    qsizetype i = start;
    while (i > 0 && text.at(i - 1) == QLatin1Char(' ')) --i;
    return i == 0 || opensValue(text.at(i - 1)) || isEncoded(text, i - 3, u"22273D3A285B7B2C3B263F23");
}
bool endsValue(QStringView text, qsizetype end)
{
    qsizetype i = end;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    return i == text.size() || closesValue(text.at(i)) || isEncoded(text, i, u"2227263B2C295D7D230A0D095C");
}
// A quoted text that is a key, not a value: its closing quote (also
// escaped) followed by ":", or by ", QVariant(" in Qt's map dumps.
bool isKey(const QString &text, qsizetype end)
{
    static const QRegularExpression after(QStringLiteral(R"((?:\\*["'])\s*(?::|,\s*QVariant\())"));
    return after.match(text, end, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// Where the registered secrets stand in text: sorted stretches, apart from
// each other (those that overlap or touch are one).
QList<Span> secretSpans(const SecretMatcher &matcher, const QString &text)
{
    QList<Span> spans;
    if (matcher.isEmpty()) return spans;
    int state = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        state = matcher.step(state, text.at(i).unicode());
        if (const int length = matcher.longest(state)) {
            qsizetype start = i + 1 - length;
            while (!spans.isEmpty() && spans.last().end >= start) start = std::min(start, spans.takeLast().start);
            spans.append({start, i + 1});
        }
    }
    return spans;
}

// Every place a registered name stands in text as a whole value.
void addNameSpans(const QString &text, QList<Span> &spans)
{
    QMutexLocker locker(&g_lock);
    for (const QString &name : std::as_const(g_names))
        for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1))
            if (startsValue(text, at) && endsValue(text, at + name.size()) && !isKey(text, at + name.size()))
                spans.append({at, at + name.size()});
}
}   // namespace

QString Redaction::redact(const QString &text)
{
    // Every rule reads the text as it was written and masking happens once,
    // in one pass: a registered secret never hides a key outside it from its
    // rule, and a value holding a separator is masked whole though its key's
    // rule stops there.
    const std::shared_ptr<const SecretMatcher> matcher = secretMatcher();
    const QList<Span> secrets = secretSpans(*matcher, text);
    QList<Span> spans = secrets;
    addNameSpans(text, spans);
    if (mayHoldSecretKey(text)) {
        addKeyedSpans(queryPattern(), text, secrets, spans);
        addKeyedSpans(encodedPattern(), text, secrets, spans);
        addKeyedSpans(keyValuePattern(), text, secrets, spans);
        addKeyedSpans(debugDumpPattern(), text, secrets, spans);
    }
    return applySpans(text, spans, *matcher);
}

namespace {
// Where a cut at keep lands: never on half of a surrogate pair, and in
// escaped text (oneLine) never inside an escape.
qsizetype cutPoint(const QString &text, qsizetype keep, bool escaped)
{
    if (escaped) {
        for (qsizetype i = 0; i < keep;) {
            if (text.at(i) != QLatin1Char('\\')) {
                ++i;
                continue;
            }
            const qsizetype length = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('u') ? 6 : 2;
            if (i + length > keep) return i;
            i += length;
        }
    }
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
    return keep;
}

// text cut to max characters with the marker; alreadyCut characters were
// dropped from its end before.
QString cutWithMarker(const QString &text, qsizetype max, qsizetype alreadyCut, bool escaped = false)
{
    if (text.size() <= max && alreadyCut == 0) return text;
    auto marker = [&](qsizetype keep) {
        return QStringLiteral(" [... %1 characters cut]").arg(text.size() - keep + alreadyCut);
    };
    // The marker's length depends on the count it names; two rounds settle it.
    qsizetype keep = qMin(max, text.size());
    for (int i = 0; i < 2; ++i) keep = qMax<qsizetype>(0, qMin(text.size(), max - marker(keep).size()));
    keep = cutPoint(text, keep, escaped);
    return text.left(keep) + marker(keep).left(max - keep);
}

// text masked as far as a cut to max characters keeps it; alreadyCut counts
// the characters dropped from its end.
QString maskedWindow(const QString &text, qsizetype max, qsizetype &alreadyCut)
{
    // Only a window is masked. A secret cut at the window's end stays unmasked
    // as the masked text's last characters; the margin drops it (secrets are
    // much shorter than the margin).
    constexpr qsizetype margin = 4096;
    const qsizetype window = 2 * max + margin;
    alreadyCut = 0;
    if (text.size() <= window) return Redaction::redact(text);
    QString masked = Redaction::redact(text.left(window));
    masked.chop(margin);
    alreadyCut = text.size() - window + margin;
    return masked;
}
}   // namespace

QString Redaction::bounded(const QString &text, qsizetype max) { return cutWithMarker(text, max, 0); }

QString Redaction::redactBounded(const QString &text, qsizetype max)
{
    qsizetype alreadyCut = 0;
    const QString masked = maskedWindow(text, max, alreadyCut);
    return cutWithMarker(masked, max, alreadyCut);
}

QString Redaction::oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    auto escape = [&out](char16_t unit) { out += QStringLiteral("\\u%1").arg(uint(unit), 4, 16, QLatin1Char('0')); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); continue;
        case '\n': out += QLatin1String("\\n"); continue;
        case '\r': out += QLatin1String("\\r"); continue;
        case '\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const QChar low = text.at(++i);
            // Tag characters and the other format characters beyond U+FFFF hide text too.
            if (QChar::category(QChar::surrogateToUcs4(c, low)) == QChar::Other_Format) {
                escape(c.unicode());
                escape(low.unicode());
            } else {
                out += c;
                out += low;
            }
            continue;
        }
        switch (c.category()) {
        case QChar::Other_Control:   // C0, DEL and C1 (U+0085, the next line, among them)
        case QChar::Other_Format:   // bidirectional overrides, zero-width characters
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate:   // a half without its other half
            escape(c.unicode());
            break;
        default: out += c;
        }
    }
    return out;
}

QString Redaction::logLine(const QString &text, qsizetype max)
{
    // Masked first: the patterns read the text as it was written.
    qsizetype alreadyCut = 0;
    const QString masked = maskedWindow(text, max, alreadyCut);
    return cutWithMarker(oneLine(masked), max, alreadyCut, true);
}

QString Redaction::fromOneLine(const QString &line)
{
    auto hex = [&line](qsizetype at) {
        if (at + 4 > line.size()) return -1;
        int unit = 0;
        for (qsizetype i = at; i < at + 4; ++i) {
            const char16_t d = line.at(i).unicode();
            const int digit = d >= '0' && d <= '9'   ? d - '0'
                              : d >= 'a' && d <= 'f' ? d - 'a' + 10
                              : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                     : -1;
            if (digit < 0) return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    };
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        if (c != QLatin1Char('\\')) {
            out += c;
        } else if (next == QLatin1Char('\\')) {
            out += c;
            ++i;
        } else if (next == QLatin1Char('n') || next == QLatin1Char('r') || next == QLatin1Char('t')) {
            out += next == QLatin1Char('n')   ? QLatin1Char('\n')
                   : next == QLatin1Char('r') ? QLatin1Char('\r')
                                              : QLatin1Char('\t');
            ++i;
        } else if (const int unit = next == QLatin1Char('u') ? hex(i + 2) : -1; unit >= 0) {
            out += QChar(char16_t(unit));
            i += 5;
        } else {
            out += c;   // nothing oneLine writes: kept as it stands
        }
    }
    return out;
}

QString Redaction::remaskLogLine(const QString &line, qsizetype max)
{
    // Read back as written, masked by the same rules as when it was made
    // (with the secrets known now), and written on one line again. A cut
    // marker is plain text and stays as it is. Masking shortens a line, but
    // for a value cut short in it ("token=**" grows to "token=***"): the
    // bound holds all the same.
    return cutWithMarker(oneLine(redact(fromOneLine(line))), max, 0, true);
}

namespace {
// A text as a JSON writer puts it between quotes: Qt's own writer, and one that
// writes only ASCII (\u escapes, as the stand-in's and many services' do).
QString jsonEscaped(const QString &value)
{
    const QByteArray doc = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(doc.mid(2, doc.size() - 4));   // strip [" and "]
}

QString asciiJsonEscaped(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else out += c;
        }
    }
    return out;
}

// Percent-encoded forms: every character but the unreserved ones, or also
// keeping "/" and "?" (as query and form encoders do); upper- or lower-case
// hex; a space as "+" (form encoding).
void addPercentForms(QStringList &forms, const QString &value)
{
    for (const QByteArray &keep : {QByteArray(), QByteArray("/?")}) {
        const QString upper = QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
        QString lower = upper;
        for (qsizetype i = 0; i + 2 < lower.size(); ++i)
            if (lower.at(i) == QLatin1Char('%')) {
                lower[i + 1] = lower.at(i + 1).toLower();
                lower[i + 2] = lower.at(i + 2).toLower();
            }
        for (const QString &form : {upper, lower}) {
            forms << form;
            if (form.contains(QLatin1String("%20")))
                forms << QString(form).replace(QLatin1String("%20"), QLatin1String("+"));
        }
    }
}
}   // namespace

namespace {
QStringList allForms(const QString &raw)
{
    if (raw.isEmpty()) return {};
    QStringList forms{raw};
    const QString json = jsonEscaped(raw);
    const QString ascii = asciiJsonEscaped(raw);
    forms << json << jsonEscaped(json) << ascii << asciiJsonEscaped(ascii) << asciiJsonEscaped(json);
    addPercentForms(forms, raw);
    addPercentForms(forms, json);
    addPercentForms(forms, ascii);
    forms.removeDuplicates();
    return forms;
}

// Whether any of forms was new to list.
bool addForms(QStringList &list, const QStringList &forms)
{
    QMutexLocker locker(&g_lock);
    const qsizetype known = list.size();
    for (const QString &form : forms) {
        if (list.contains(form)) continue;
        list << form;
    }
    // Longest first, so a value that contains another is masked whole.
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return list.size() > known;
}
}   // namespace

QStringList Redaction::formsOf(const QString &value)
{
    const QString raw = value.trimmed();
    return raw.size() < 4 ? QStringList() : allForms(raw);
}

void Redaction::registerSecret(const QString &value)
{
    // The automaton is made again only for a new secret (the trace log
    // registers the known ones again before every batch).
    if (!addForms(g_secrets, formsOf(value))) return;
    QMutexLocker locker(&g_lock);
    g_matcher = std::make_shared<const SecretMatcher>(g_secrets);
}

void Redaction::registerName(const QString &value) { addForms(g_names, allForms(value.trimmed())); }

void Redaction::refreshKnownSecrets()
{
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    const AppDelegate &app = AppDelegate::shared();
    registerSecret(app.ExamToken);
    registerSecret(app.QuarrowAccessToken);
    registerSecret(app.QuarrowRefreshToken);
    registerSecret(Settings::instance().entranceCode);
}

void Redaction::clearSecrets()
{
    QMutexLocker locker(&g_lock);
    g_secrets.clear();
    g_names.clear();
    g_matcher = std::make_shared<const SecretMatcher>();
}

void Redaction::consoleLog(const QString &text)
{
    const QByteArray line = logLine(text).toLocal8Bit();
    fprintf(stderr, "%s\n", line.constData());
}

void Redaction::installMessageHandler()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_previousHandler = qInstallMessageHandler(redactingHandler);
}
