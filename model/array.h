// Growable arrays that own their elements, stored contiguously.
//
// Growing default-constructs the new elements, shrinking destroys the removed
// ones, removing from the middle shifts the later elements down. An index
// outside 0..size-1 throws std::invalid_argument. A non-zero growth step makes
// the capacity grow in multiples of that many elements; zero grows
// geometrically.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

template <typename T>
class CArray {
public:
    CArray() = default;
    explicit CArray(std::size_t growBy) : m_growBy(growBy) {}

    std::size_t GetSize() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    std::size_t GetCapacity() const { return m_items.capacity(); }
    std::size_t GetGrowBy() const { return m_growBy; }
    void SetGrowBy(std::size_t growBy) { m_growBy = growBy; }

    void SetSize(std::size_t size)
    {
        Reserve(size);
        m_items.resize(size);
    }

    // Appends a copy and returns its index.
    std::size_t Add(const T& item)
    {
        Reserve(m_items.size() + 1);
        m_items.push_back(item);
        return m_items.size() - 1;
    }
    std::size_t Add(T&& item)
    {
        Reserve(m_items.size() + 1);
        m_items.push_back(std::move(item));
        return m_items.size() - 1;
    }

    void InsertAt(std::size_t index, const T& item)
    {
        if (index > m_items.size()) ThrowIndex(index);
        Reserve(m_items.size() + 1);
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
    }

    void RemoveAt(std::size_t index, std::size_t count = 1)
    {
        if (index >= m_items.size() || count > m_items.size() - index) ThrowIndex(index);
        const auto first = m_items.begin() + static_cast<std::ptrdiff_t>(index);
        m_items.erase(first, first + static_cast<std::ptrdiff_t>(count));
    }

    // Empties the array and releases its storage.
    void RemoveAll() { std::vector<T>().swap(m_items); }

    T& operator[](std::size_t index)
    {
        if (index >= m_items.size()) ThrowIndex(index);
        return m_items[index];
    }
    const T& operator[](std::size_t index) const
    {
        if (index >= m_items.size()) ThrowIndex(index);
        return m_items[index];
    }
    T& GetLast() { return (*this)[m_items.size() - 1]; }
    const T& GetLast() const { return (*this)[m_items.size() - 1]; }

    T* GetData() { return m_items.data(); }
    const T* GetData() const { return m_items.data(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Ensures room for at least `size` elements, honouring the growth step.
    void Reserve(std::size_t size)
    {
        if (size <= m_items.capacity()) return;
        if (m_growBy == 0) {
            m_items.reserve(std::max(size, m_items.capacity() * 2));
        } else {
            const std::size_t steps = (size + m_growBy - 1) / m_growBy;
            m_items.reserve(steps * m_growBy);
        }
    }

protected:
    [[noreturn]] static void ThrowIndex(std::size_t index)
    {
        throw std::invalid_argument("array index out of bounds: " + std::to_string(index));
    }

    std::vector<T> m_items;
    std::size_t m_growBy = 0;
};

// A growable array that also supports whole-array assignment: the target's
// elements are replaced by copies of the source's.
template <typename T>
class CArrayWithAssignment : public CArray<T> {
public:
    using CArray<T>::CArray;
};
