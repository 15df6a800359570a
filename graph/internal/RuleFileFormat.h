#pragma once

#include "foundation/String.h"
#include "graph/FileTexts.h"

// The texts of rule files (.drl): the reader's token definitions and grammar
// and the keywords a writer must keep names clear of. The graph-file tokens
// reappear with their numbers (GraphFileFormat.h).
namespace zx {

// Token numbers of the rule-file tokens that graph files do not have. ORDER:
// they must agree with ruleFileTokens (RuleFileFormat.cpp).
enum RuleFileToken {
    tokInput = 10,
    tokOutput = 11,
    tokDoubleArrow = 15,
    tokGraphRule = 16,
    tokInterface = 17,
    tokLeftSide = 20,
    tokRightSide = 21,
    tokCondition = 22,
    tokExpression = 23,
    tokReference = 25,
};

extern const char* const ruleFileTokens;
// The reader's grammar; its actions are DirectedGraphRule::onAction's.
extern const char* const ruleFileGrammar;
// The keywords and the expressions the files can hold: graph/FileTexts.h.

}  // namespace zx
