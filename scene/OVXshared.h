#pragma once

// The intrusive reference count of resources that several holders share
// (geometries, materials, textures). A new resource has no references; each
// holder calls AddRef() once, and the holder whose Release() returns 0 deletes
// the resource through its own (virtual) destructor:
//     if (g->Release() == 0) delete g;
// Counts change only under the render lock, so they are plain ints.
class OVXshared {
public:
    void AddRef() { m_NrReferences++; }
    // The count after subtracting 1; releasing more often than AddRef() fails
    // the assertion "m_NrReferences >= 0".
    int Release();
    int getReferenceCount() const { return m_NrReferences; }

protected:
    OVXshared() = default;
    ~OVXshared() = default;

private:
    int m_NrReferences = 0;
};
