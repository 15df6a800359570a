/*
 * Decrements the intrusive count and reports how many references remain.
 */
#include "scene/OVXshared.h"

#include "foundation/Assert.h"

int OVXshared::Release()
{
    m_NrReferences--;
    ZX_ASSERT(m_NrReferences >= 0);
    return m_NrReferences;
}
