/*
 * Holds a fixed number of elements in one owned heap array, whose size is set at construction and
 * changes only through assignment or swap. Every index is checked against that size by ZX_ASSERT;
 * copying duplicates the array element by element, and + requires equal sizes.
 */
#pragma once

#include <cstdint>

#include "foundation/Assert.h"

// A fixed-size, bounds-checked array. Binary layout: m_size (32-bit, at least
// 1), then the owned element array. Indexing outside 0..size-1 is a
// programming error caught by an assertion.
template <class T>
class Vector {
public:
    explicit Vector(int size) : m_size(size), m_data(nullptr)
    {
        ZX_ASSERT(size > 0);
        // The trailing () value-initializes the elements, so Vector<int>(3) starts as 0, 0, 0.
        m_data = new T[size]();
    }

    Vector(int size, T initial) : m_size(size), m_data(nullptr)
    {
        ZX_ASSERT(size > 0);
        m_data = new T[size];
        for (int i = 0; i < size; i++)
            m_data[i] = initial;
    }

    Vector(const Vector& v) : m_size(v.m_size), m_data(new T[v.m_size])
    {
        for (int i = 0; i < m_size; i++)
            m_data[i] = v.m_data[i];
    }

    ~Vector() { delete[] m_data; }

    Vector& operator=(const Vector& v)
    {
        if (this == &v)
            return *this;
        if (m_size != v.m_size) {
            // The new array is allocated before the old one is deleted, so if the allocation
            // throws the vector keeps its old size and data.
            T* data = new T[v.m_size];
            delete[] m_data;
            m_data = data;
            m_size = v.m_size;
        }
        for (int i = 0; i < m_size; i++)
            m_data[i] = v.m_data[i];
        return *this;
    }

    T& operator[](int index)
    {
        ZX_ASSERT((index>=0) && (index<m_size));
        return m_data[index];
    }

    T operator[](int index) const
    {
        ZX_ASSERT((index>=0) && (index<m_size));
        return m_data[index];
    }

    int size() const { return m_size; }

    // Exchanges the contents (sizes included) without copying or allocating.
    void swap(Vector& v) noexcept
    {
        std::int32_t size = m_size;
        m_size = v.m_size;
        v.m_size = size;
        T* data = m_data;
        m_data = v.m_data;
        v.m_data = data;
    }

    Vector operator+(const Vector& v) const
    {
        ZX_ASSERT(m_size == v.m_size);
        // Copying this vector only gives r the right size; each element is then overwritten by the
        // sum.
        Vector r(*this);
        for (int i = 0; i < m_size; i++)
            r.m_data[i] = m_data[i] + v.m_data[i];
        return r;
    }

    bool operator==(const Vector& v) const
    {
        if (m_size != v.m_size)
            return false;
        for (int i = 0; i < m_size; i++)
            if (!(m_data[i] == v.m_data[i]))
                return false;
        return true;
    }

private:
    std::int32_t m_size;
    T* m_data;
};
