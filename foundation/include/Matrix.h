#pragma once

#include "foundation/Assert.h"
#include "foundation/include/Vector.h"

// A rectangular array of x rows of y elements, each row a Vector<T>.
// Binary layout: the owned row array, x, y.
template <class T>
class Matrix {
public:
    Matrix(int x, int y) : m_rows(nullptr), m_x(x), m_y(y)
    {
        ZX_ASSERT(x > 0);
        ZX_ASSERT(y > 0);
        build(nullptr);
    }

    Matrix(const Matrix& m) : m_rows(nullptr), m_x(m.m_x), m_y(m.m_y) { build(&m); }

    ~Matrix() { release(); }

    // Assignment from itself leaves the matrix unchanged.
    Matrix& operator=(const Matrix& m)
    {
        if (this == &m)
            return *this;
        release();
        m_x = m.m_x;
        m_y = m.m_y;
        build(&m);
        return *this;
    }

    // Element j of row i; j is checked by the row, i must lie in 0..x-1.
    T& operator()(int i, int j)
    {
        ZX_ASSERT((i>=0) && (i<m_x));
        return (*m_rows[i])[j];
    }

    T operator()(int i, int j) const
    {
        ZX_ASSERT((i>=0) && (i<m_x));
        return (*m_rows[i])[j];
    }

    int getX() const { return m_x; }
    int getY() const { return m_y; }

    Vector<T> row(int i) const
    {
        ZX_ASSERT((i>=0) && (i<m_x));
        return *m_rows[i];
    }

    // This matrix's x rows times m's y columns.
    Matrix operator*(const Matrix& m) const
    {
        ZX_ASSERT(m_y == m.m_x);
        Matrix r(m_x, m.m_y);
        for (int i = 0; i < m_x; i++)
            for (int j = 0; j < m.m_y; j++) {
                T sum = T();
                for (int k = 0; k < m_y; k++)
                    sum += (*this)(i, k) * m(k, j);
                r(i, j) = sum;
            }
        return r;
    }

private:
    void build(const Matrix* from)
    {
        m_rows = new Vector<T>*[m_x];
        for (int i = 0; i < m_x; i++)
            m_rows[i] = from ? new Vector<T>(*from->m_rows[i]) : new Vector<T>(m_y);
    }

    void release()
    {
        for (int i = 0; i < m_x; i++)
            delete m_rows[i];
        delete[] m_rows;
        m_rows = nullptr;
    }

    Vector<T>** m_rows;
    int m_x;
    int m_y;
};
