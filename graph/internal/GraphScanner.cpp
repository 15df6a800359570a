#include "graph/internal/GraphScanner.h"

int GraphScanner::onToken(int number)
{
    if ((number == quotedString || number == bracketedExpression) && text.length() >= 2) {
        text.truncate(text.length() - 1);
        text.erase(0, 1);
    }
    return number;
}
