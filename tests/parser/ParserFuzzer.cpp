// Fuzz target of the scanner and parser engine.
//
// The first byte chooses what the rest is:
//   mode 0: a graph file, read with the graph-file texts (as a text in memory
//           and, when bit 4 is set, from a file with an error dump);
//   mode 1: an expression, read with the expression texts;
//   mode 2: token-definition text, 0, grammar text, 0, input: the engine is
//           built from the first two and reads the third, and a scanner alone
//           scans the input with every definition;
//   mode 3: a Cache reads the rest from a file and from memory at the same
//           positions; both must agree.
// Bits 5 to 7 name an action number that refuses (7: none).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/expression/internal/ExprParser.h"
#include "foundation/parser/Parser.h"
#include "graph/internal/GraphFileFormat.h"

namespace {

class FuzzParser : public Parser {
public:
    FuzzParser(const char* grammar, const char* tokens, int refuse) : Parser(&m_scanner), m_refuse(refuse)
    {
        ok = init(grammar, tokens);
    }

    int onAction(int number) override
    {
        actions.push_back(number);
        // What readers do in their actions: read the recent tokens and the line.
        for (int i = 0; i < 4; i++) {
            const char* t = tokenText(i);
            if (t)
                m_sum += std::strlen(t);
        }
        m_sum += static_cast<std::size_t>(getCache()->getLineNumber() + getCache()->getPos());
        return number == m_refuse ? 0 : 1;
    }

    bool ok;
    std::vector<int> actions;

private:
    Scanner m_scanner;
    int m_refuse;
    std::size_t m_sum = 0;
};

const std::string& scratchFile()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string p = std::string(base && *base ? base : "/tmp") + "/zxfuzzXXXXXX";
        int fd = mkstemp(p.data());
        if (fd < 0)
            std::abort();
        close(fd);
        return p;
    }();
    return path;
}

void writeScratch(const std::string& content)
{
    FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

void parse(const char* grammar, const char* tokens, const std::string& input, int flags)
{
    FuzzParser p(grammar, tokens, (flags >> 5) == 7 ? -1 : flags >> 5);
    if (!p.ok)
        std::abort();
    bool inMemory = p.parseString(input.c_str());
    std::vector<int> actions;
    actions.swap(p.actions);
    if (flags & 0x10) {
        // The same input from a file: a 0 byte ends it as the end of the text
        // does, so the result and the actions are the same.
        writeScratch(input);
        int before = flags & 7, after = (flags >> 1) & 15;
        char dump[32];
        int errorPos = -2;
        bool fromFile = p.parseFile(scratchFile().c_str(), before, after, dump, &errorPos);
        if (fromFile != inMemory || p.actions != actions)
            std::abort();
        if (fromFile ? errorPos != -1 : errorPos < -1 || std::strlen(dump) > static_cast<std::size_t>(before + after))
            std::abort();
    }
}

// The text of s from "from" up to the next 0; from moves past that 0.
std::string part(const std::string& s, std::size_t& from)
{
    std::size_t end = s.find('\0', from);
    if (end == std::string::npos)
        end = s.size();
    std::string p = s.substr(from, end - from);
    from = end < s.size() ? end + 1 : end;
    return p;
}

class ScanAll : public Scanner {
public:
    // Every definition at every position, then nextToken and expect over the
    // whole input.
    void run(const std::string& input)
    {
        Cache c(16);
        c.setString(input.c_str());
        setCache(&c);
        for (int pos = 0; pos <= static_cast<int>(input.size()); pos += 3) {
            for (auto* d : definitions) {
                c.setPos(pos);
                text.clear();
                int matched = 0;
                matchDefinition(d, &matched);
            }
        }
        c.setPos(0);
        while (!c.eof()) {
            if (nextToken() == -1)
                c.getChar();
        }
        c.setPos(0);
        for (auto* d : definitions)
            expect(d->name.cstr());
        c.clearString();
    }
};

void arbitrary(const std::string& rest, int flags)
{
    std::size_t at = 0;
    std::string tokens = part(rest, at);
    std::string grammar = part(rest, at);
    std::string input = part(rest, at);
    FuzzParser p(grammar.c_str(), tokens.c_str(), (flags >> 5) == 7 ? -1 : flags >> 5);
    if (p.ok)
        p.parseString(input.c_str());
    ScanAll s;
    if (s.init(tokens.c_str()))
        s.run(input);
}

// File mode and memory mode read the same characters at the same positions.
void cacheAgreement(const std::string& rest, int flags)
{
    std::string text = rest.substr(0, rest.find('\0'));
    if (text.empty())
        return;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (!f)
        return;
    int block = 1 + (flags & 31);
    Cache file(block), memory(block);
    if (!file.open(f) || !memory.setString(text.c_str()))
        std::abort();
    int length = static_cast<int>(text.size());
    char a[48], b[48];
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int p = static_cast<unsigned char>(text[i + 1]) % (length + 4) - 2;
        bool same = true;
        switch (text[i] & 3) {
        case 0:
            file.setPos(p);
            memory.setPos(p);
            break;
        case 1:
            same = file.getChar() == memory.getChar();
            break;
        case 2:
            same = file.getLineNumber() == memory.getLineNumber();
            break;
        default:
            file.copy(p, p + 40, a);
            memory.copy(p, p + 40, b);
            same = std::strcmp(a, b) == 0;
            break;
        }
        if (!same || file.getPos() != memory.getPos() || file.eof() != memory.eof())
            std::abort();
    }
    file.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    int flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (flags & 3) {
    case 0:
        parse(zx::graphFileGrammar, zx::graphFileTokens, rest, flags);
        break;
    case 1:
        parse(ExprParser::grammar(), ExprParser::tokenDefinitions(), rest, flags);
        break;
    case 2:
        arbitrary(rest, flags);
        break;
    default:
        cacheAgreement(rest, flags);
        break;
    }
    return 0;
}
