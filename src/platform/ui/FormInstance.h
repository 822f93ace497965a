#pragma once
// The global instance of a window that is made the first time anything reaches it, not at start: callers keep
// writing `CalForm->...`, `ShowModal(CalForm)` and `if (!CalForm)` as for a window made at start. Once made, the
// window is kept until the program frees it, so whatever it holds between showings (its controls, its position,
// what a caller left in it) stays as it was; it is never made twice.
//
// Only reaching the window makes it: asking whether there is one (`if (CalForm)`, `made()`) makes none. While the
// window is being made the instance reads as empty, as a global does until the form's creation returns.

#include <cstddef>
#include <functional>
#include <utility>

namespace qvn::ui {

template <class T>
class FormInstance {
public:
    using Maker = std::function<T *()>;

    FormInstance() = default;
    FormInstance(const FormInstance &) = delete;
    FormInstance &operator=(const FormInstance &) = delete;

    // How the window is made when first reached; the program sets it at start, in place of making the window.
    void makeWhenNeeded(Maker maker)
    {
        m_form = nullptr;
        m_maker = std::move(maker);
    }

    // A window made elsewhere (the tests make their own), or nullptr: the instance is that window, and forgets how
    // it would have made one.
    FormInstance &operator=(T *form)
    {
        m_form = form;
        m_maker = nullptr;
        return *this;
    }

    // The window, made now when it was not yet; nullptr when there is none to make.
    T *get() const
    {
        if (!m_form && m_maker && !m_making) {
            m_making = true;
            struct Done {
                bool &flag;
                ~Done() { flag = false; }
            } done{m_making};
            m_form = m_maker();
        }
        return m_form;
    }
    T *operator->() const { return get(); }
    operator T *() const { return get(); }

    // Whether there is a window, made or still to be made.
    explicit operator bool() const { return m_form || (m_maker && !m_making); }
    friend bool operator==(const FormInstance &instance, std::nullptr_t) { return !instance; }

    // The window when it has been made, else nullptr; makes none.
    T *made() const { return m_form; }

private:
    mutable T *m_form = nullptr;
    mutable bool m_making = false;
    Maker m_maker;
};

} // namespace qvn::ui
