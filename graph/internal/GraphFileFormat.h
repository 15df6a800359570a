#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/include/Vector.h"
#include "foundation/parser/ErrorDump.h"
#include "graph/FileTexts.h"

class Attribute;
class AttributedObject;
class Cache;
class DirectedGraphVertex;

// The texts and value forms of graph files (.dg), shared by the graph reader
// and writer and by the rule files (.drl), which reuse the same tokens.
namespace zx {

// Token numbers of the graph-file tokens. ORDER: they must agree with the
// definitions in graphFileTokens (GraphFileFormat.cpp), and the rule reader
// keeps the same numbers for the tokens it shares.
enum GraphFileToken {
    tokComment = 0,
    tokGraph = 1,
    tokVertex = 2,
    tokBoolean = 3,
    tokTrue = 4,
    tokFalse = 5,
    tokInteger = 6,
    tokReal = 7,
    tokString = 8,
    tokVector = 9,
    tokEdge = 12,
    tokArrow = 13,
    tokLabel = 14,
    tokWildcard = 24,
    tokNumber = 1000,
    tokIdentifier = 1001,
    tokQuotedString = 1002,
    tokInternal = 1003,
};

// The reader's token-definition text, and its pieces for readers that share
// them: the comment; the attribute keywords (vertex to vector); the edge and
// label keywords (edge, arrow, label); the values (number to the helper
// definitions, without the text's final point).
extern const char* const graphFileTokens;
extern const char* const graphCommentToken;
extern const char* const graphAttributeTokens;
extern const char* const graphEdgeTokens;
extern const char* const graphValueTokens;
// The reader's grammar; its actions are DirectedGraph::onAction's.
extern const char* const graphFileGrammar;

// The keywords, names, labels and strings the files can hold: graph/FileTexts.h.

// Whether DirectedGraph::load first tries its reader written by hand (true
// unless a test sets it false to compare it with the grammar walk). Not
// guarded: set it only while no graph is being read.
extern bool quickGraphReading;

// The same for a text between an opening character and `closing` (the rule
// files' bracketed expressions use ']').
bool isWritableDelimited(const String& s, char closing);

// The shortest fixed notation (no exponent) that reads back to exactly d:
// 2 for 2.0, 0.1 for 0.1. False (s untouched) for infinities and not-a-number.
bool formatReal(double d, String* s);
// The same appended to a writer's text.
bool appendReal(double d, std::string* out);
// A number token as an integer: optional minus, digits, and a fraction that is
// cut off (-3.7 gives -3). False when the text has another form or the integer
// part does not fit 32 bits.
bool parseInteger(const char* text, std::int32_t* value);
bool parseInteger(std::string_view text, std::int32_t* value);
// A number token as a real (no exponent in the token). False for another form
// and for values out of the range of a double (also those that would round to 0).
bool parseReal(const char* text, double* value);
bool parseReal(std::string_view text, double* value);

// What both readers do with a value they read for the element they are in
// (null before the first element): takes the attribute over (appended: the
// list keeps the file's order), dropping a second one of a name the element
// already has (false, a deleted, without element or when memory ran out: the
// read then fails). The names are checked through the names of the element
// that the reader keeps while it reads the element: a short list while there
// are few (nothing allocated once the list has grown), a hash set once there
// are many, so an element with n attributes costs O(n), not O(n^2).
class ReadAttributes {
public:
    bool add(AttributedObject* element, Attribute* a);
    // Forgets the element and its names (for a reading that starts over).
    void forget();

private:
    static constexpr std::size_t fewNames = 16;

    bool known(std::string_view name) const;
    void remember(std::string_view name);
    // Forgets the name remembered last.
    void forgetLast(std::string_view name);

    const AttributedObject* m_element = nullptr;
    // Views of the names of the element's attributes (which own them): in
    // m_few while there are at most fewNames, all in m_many after that.
    std::vector<std::string_view> m_few;
    std::unordered_set<std::string_view> m_many;
};

// The labels and attribute names a reader gives its elements: most elements
// of a file carry the label and the names of an element shortly before them,
// so the last few texts read are kept, and giving one of them again copies
// nothing (no String made for the purpose).
class ReadTexts {
public:
    ReadTexts(const ReadTexts&) = delete;
    ReadTexts& operator=(const ReadTexts&) = delete;

    ReadTexts() = default;
    ~ReadTexts();

    // The text as a String (the process-wide copy of a short label, see
    // SharedText.h, so that giving it to an element copies nothing), valid
    // until the next call. Throws std::bad_alloc.
    const String& label(std::string_view text);
    // Gives a (an attribute of the library's own kinds, without a name yet)
    // the name text through Attribute::takeNameOf: the process-wide copy of a
    // short name. Throws std::bad_alloc (a unchanged).
    void name(Attribute* a, const char* text);

private:
    static constexpr int remembered = 4;

    String m_labels[remembered];  // shared texts or heap copies (SharedText.h)
    int m_nextLabel = 0;
    std::string m_text;  // a label being made, 0-terminated
    std::unique_ptr<Attribute> m_names[remembered];  // plain attributes carrying the names
    int m_nextName = 0;
};

// The vertices of a graph file by their numbers there, the first vertex of a
// number winning. Files number their vertices 1, 2, 3, ...: such numbers go to
// a table indexed by the number, the others (negative or far beyond the count
// read so far) to a hash map, so a file of any numbering is read in linear
// time and a huge number costs no huge table. While the numbers come exactly
// as 1, 2, 3, ... (as the writer writes them) the n-th vertex read is vertex n
// and nothing is recorded: the table is made from the list of vertices read
// when another number comes or the first look-up is prepared, so a file
// without edges needs no table at all.
class VertexNumbers {
public:
    // read: the list the reader appends each vertex to before it adds it here.
    explicit VertexNumbers(const List<DirectedGraphVertex*>& read) : m_read(read) {}

    // Records v for number unless the number has a vertex already; false when
    // memory ran out.
    bool addFirst(std::int32_t number, DirectedGraphVertex* v);
    // Makes find() ready; false when memory ran out.
    bool prepareFind() { return !m_inOrder || tabulate(); }
    // The vertex of that number, or null (after prepareFind()).
    DirectedGraphVertex* find(std::int32_t number) const;
    void clear();

private:
    bool tabulate();

    const List<DirectedGraphVertex*>& m_read;
    bool m_inOrder = true;                      // numbers 1 to m_count so far, nothing recorded
    std::vector<DirectedGraphVertex*> m_dense;  // by number, from 0
    std::unordered_map<std::int32_t, DirectedGraphVertex*> m_sparse;
    std::size_t m_count = 0;
};

// The numbers a reader collected for a vector value, in order; the list is
// emptied.
Vector<double> takeVectorValue(List<double>& values);

// How much of the file a syntax error's report shows around its position.
constexpr int dumpBefore = 6;
constexpr int dumpAfter = 16;

// A syntax error that a reader's action finds (a part broken off after its
// keyword, action 15 of both grammars): the position the walk has reached in
// the parser's input and the text around it, as Parser::parseFile gives them
// for a walk that fails there. pos is -1 until take() is called.
struct SyntaxErrorPlace {
    int pos = -1;
    char dump[dumpBefore + dumpAfter + 1] = "";

    // Records input's position and the dump around it (input's position moves;
    // the action then ends the parse).
    void take(Cache& input);
};

// The report of a syntax error in a file on consoleStream:
//   File '<name>' contains errors near position <pos> in line <line>
//   Dump '<dump>' !!!
// line is 1 + the line feeds before pos in the file (1 for pos -1 and 0); the
// dump is written as escapeDump (foundation/parser/ErrorDump.h) gives it.
// A file that the reader refused for not being a regular file (a directory,
// a FIFO, a device; position 0 or -1, empty dump) is reported as
//   File '<name>' is not a regular file!!!
void reportSyntaxError(const String& fileName, int errorPos, const char* dump);
// 1 + the number of line feeds before pos in the file; 1 for pos <= 0 and for a
// file that cannot be opened.
int lineOfPosition(const char* fileName, int pos);

}  // namespace zx
