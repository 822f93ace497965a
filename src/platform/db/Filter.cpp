/*
 * Compiles a filter text into a postfix program and evaluates such programs. A recursive-descent
 * parser reads the text once from left to right. expression handles OR, term handles AND, and
 * factor handles a parenthesised expression or a single comparison. Each comparison is appended as
 * it is read, and each AND or OR after both of its operands, so the output is in reverse Polish
 * order. isValidFilterProgram replays that order with a depth count to accept only programs a
 * stack machine can run. filterMatches runs a program on a stack of booleans, comparing values in
 * UTF-8 byte order.
 */
#include "platform/db/Filter.h"

#include "platform/db/DbError.h"

#include <QList>

namespace qvn::db {

namespace {

// Deeper nesting and longer filters than this are refused rather than risking the stack (here
// and in SQLite's parser) on hostile input.
constexpr int kMaxDepth = 16;
// A program of n comparisons holds n-1 connectives, so at most 999 terms, which is why
// isValidFilterProgram bounds a program's size by twice this number.
constexpr int kMaxComparisons = 500;

class Parser {
public:
    Parser(const TableDef &def, const QString &text) : m_def(def), m_text(text) {}

    // A text of blanks only returns the empty program before any parsing. After one whole
    // expression, any text left over is an error whose message quotes up to 20 characters from
    // that point: for "a='1' b" it quotes "b".
    FilterProgram run()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return {};
        expression(0);
        skipBlanks();
        if (m_pos < m_text.size())
            fail(QStringLiteral("unexpected \"%1\"").arg(m_text.mid(m_pos, 20)));
        return m_out;
    }

private:
    [[noreturn]] void fail(const QString &what, const QString &name = {})
    {
        throw DbError(DbError::Kind::BadFilter,
                      QStringLiteral("Filter on table %1 cannot be used (at position %2): %3")
                          .arg(m_def.name)
                          .arg(m_pos + 1)
                          .arg(what),
                      m_def.name, name);
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // The word at the current position, without moving.
    QString peekWord() const
    {
        qsizetype end = m_pos;
        while (end < m_text.size() && isWordChar(m_text[end]))
            ++end;
        return m_text.mid(m_pos, end - m_pos);
    }

    // The whole word at the position is compared, so a field named "orders" standing where OR
    // could stand is not taken as OR followed by "ders". Nothing is consumed on a mismatch except
    // blanks.
    bool takeKeyword(QLatin1StringView keyword)
    {
        skipBlanks();
        const QString w = peekWord();
        if (w.compare(keyword, Qt::CaseInsensitive) != 0)
            return false;
        m_pos += w.size();
        return true;
    }

    // Only parentheses add depth: factor passes depth + 1 when it opens one. The top level is 0,
    // so 16 nested pairs are accepted and a 17th is refused.
    void expression(int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("parentheses nested too deeply"));
        term(depth);
        while (takeKeyword(QLatin1StringView("or"))) {
            term(depth);
            // Appending the connective after its right operand keeps the program postfix. "a='1'
            // or b='2' and c='3'" gives a, b, c, AND, OR, because term has already bound the AND
            // before expression sees the OR.
            m_out.append(FilterTerm{FilterTerm::Op::Or, -1, {}});
        }
    }

    void term(int depth)
    {
        factor(depth);
        while (takeKeyword(QLatin1StringView("and"))) {
            factor(depth);
            m_out.append(FilterTerm{FilterTerm::Op::And, -1, {}});
        }
    }

    void factor(int depth)
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("the expression ends too early"));
        if (m_text[m_pos] == QLatin1Char('(')) {
            ++m_pos;
            expression(depth + 1);
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != QLatin1Char(')'))
                fail(QStringLiteral("\")\" expected"));
            ++m_pos;
            return;
        }
        comparison();
    }

    void comparison()
    {
        skipBlanks();
        const QString name = peekWord();
        if (name.isEmpty())
            fail(QStringLiteral("a field name expected"));
        int field = -1;
        // The loop does not stop at a match, so when several field names match without regard to
        // case, the index kept is that of the last one.
        for (qsizetype i = 0; i < m_def.fields.size(); ++i)
            if (m_def.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                field = int(i);
        if (field < 0)
            fail(QStringLiteral("table %1 has no field \"%2\"").arg(m_def.name, name), name);
        m_pos += name.size();

        skipBlanks();
        FilterTerm::Op op;
        // Past the end of the text, c and d are null characters, which fall through to the error
        // branch. Two-character operators are tested before their one-character prefixes, so "<="
        // is not read as "<" followed by "=".
        const QChar c = m_pos < m_text.size() ? m_text[m_pos] : QChar();
        const QChar d = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : QChar();
        if (c == QLatin1Char('=')) {
            op = FilterTerm::Op::Eq;
            m_pos += 1;
        } else if (c == QLatin1Char('<') && d == QLatin1Char('>')) {
            op = FilterTerm::Op::Ne;
            m_pos += 2;
        } else if (c == QLatin1Char('<') && d == QLatin1Char('=')) {
            op = FilterTerm::Op::Le;
            m_pos += 2;
        } else if (c == QLatin1Char('>') && d == QLatin1Char('=')) {
            op = FilterTerm::Op::Ge;
            m_pos += 2;
        } else if (c == QLatin1Char('<')) {
            op = FilterTerm::Op::Lt;
            m_pos += 1;
        } else if (c == QLatin1Char('>')) {
            op = FilterTerm::Op::Gt;
            m_pos += 1;
        } else {
            fail(QStringLiteral("a comparison (=, <>, <, >, <=, >=) expected after %1").arg(name));
        }

        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != QLatin1Char('\''))
            fail(QStringLiteral("a quoted value expected after %1").arg(name));
        ++m_pos;
        QString value;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("the quoted value is not closed"));
            const QChar ch = m_text[m_pos++];
            if (ch == QLatin1Char('\'')) {
                // A doubled quote stands for one quote and reading goes on; a single quote ends
                // the value. The literal 'O''Brien' yields O'Brien.
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                    value.append(ch);
                    ++m_pos;
                    continue;
                }
                break;
            }
            value.append(ch);
        }
        // The count rises only after a comparison has been read completely, so the 501st
        // comparison is the one that fails.
        if (++m_comparisons > kMaxComparisons)
            fail(QStringLiteral("more than %1 comparisons").arg(kMaxComparisons));
        m_out.append(FilterTerm{op, field, value});
    }

    const TableDef &m_def;
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_comparisons = 0;
    FilterProgram m_out;
};

// Comparing UTF-8 bytes gives code point order. Comparing QString's UTF-16 units would place
// characters above U+FFFF, which are stored as surrogates, before some characters of the basic
// plane.
int compareExact(const QString &a, const QString &b)
{
    // Code point order, as the table files compare UTF-8 bytes.
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return ua < ub ? -1 : (ub < ua ? 1 : 0);
}

} // namespace

FilterProgram compileFilter(const TableDef &def, const QString &text)
{
    return Parser(def, text).run();
}

bool isValidFilterProgram(const FilterProgram &program, int fieldCount)
{
    // The size bound is checked before walking the program, so an oversized program costs nothing
    // more.
    if (program.size() > 2 * kMaxComparisons)
        return false;
    // depth follows the height of the evaluation stack: each comparison pushes one value, and each
    // connective pops two and pushes one, so it needs at least two. [a, AND] fails at AND with
    // depth 1. A valid program ends with exactly one value, and the empty program is accepted as
    // "no filter".
    int depth = 0;
    for (const FilterTerm &t : program) {
        switch (t.op) {
        case FilterTerm::Op::And:
        case FilterTerm::Op::Or:
            if (depth < 2)
                return false;
            --depth;
            break;
        default:
            if (t.field < 0 || t.field >= fieldCount)
                return false;
            ++depth;
            break;
        }
    }
    return program.isEmpty() || depth == 1;
}

bool filterMatches(const FilterProgram &program, const QStringList &values)
{
    if (program.isEmpty())
        return true;
    QList<bool> stack;
    for (const FilterTerm &t : program) {
        if (t.op == FilterTerm::Op::And || t.op == FilterTerm::Op::Or) {
            // The right operand was pushed last, so it comes off first.
            const bool b = stack.takeLast();
            const bool a = stack.takeLast();
            stack.append(t.op == FilterTerm::Op::And ? (a && b) : (a || b));
            continue;
        }
        // A field number beyond the record's values compares as empty text, so for a short record
        // "f = ''" is true.
        const int c = compareExact(t.field < values.size() ? values[t.field] : QString(), t.value);
        bool r = false;
        switch (t.op) {
        case FilterTerm::Op::Eq: r = c == 0; break;
        case FilterTerm::Op::Ne: r = c != 0; break;
        case FilterTerm::Op::Lt: r = c < 0; break;
        case FilterTerm::Op::Gt: r = c > 0; break;
        case FilterTerm::Op::Le: r = c <= 0; break;
        case FilterTerm::Op::Ge: r = c >= 0; break;
        default: break;
        }
        stack.append(r);
    }
    // The result is true only when exactly one value is left on the stack and that value is true.
    return stack.size() == 1 && stack.first();
}

} // namespace qvn::db
