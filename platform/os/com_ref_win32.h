// An owned COM interface pointer, released at the end of its scope (the
// Windows Imaging Component's encoders, the shell's folder picker).
#pragma once

template <typename Interface>
class CComRef {
public:
    CComRef() = default;
    ~CComRef()
    {
        if (m_pointer) m_pointer->Release();
    }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;
    Interface** Out() { return &m_pointer; }
    Interface* operator->() const { return m_pointer; }
    Interface* Get() const { return m_pointer; }

private:
    Interface* m_pointer = nullptr;
};
