#pragma once

#include <string>
#include <vector>

#include <wx/listbox.h>

#include "foundation/include/Vector.h"

// Small helpers the dialog tests share.

// The vector (x, y, z).
inline Vector<double> vector3(double x, double y, double z)
{
    Vector<double> v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// The lines of a list box, top to bottom, as UTF-8.
inline std::vector<std::string> listLines(const wxListBox* list)
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < list->GetCount(); i++)
        lines.push_back(list->GetString(i).utf8_string());
    return lines;
}
