#pragma once

// Setters of owned pointers: the slot takes value and deletes what it held
// before, unless that is value itself (setting a node's own child again keeps
// it alive).
namespace zx {

template <class T>
void replaceOwned(T*& slot, T* value)
{
    if (value != slot)
        delete slot;
    slot = value;
}

// The same with a deleter of the slot's own kind (for example one that deletes
// a whole chain).
template <class T, class Delete>
void replaceOwned(T*& slot, T* value, Delete erase)
{
    if (value != slot)
        erase(slot);
    slot = value;
}

}  // namespace zx
