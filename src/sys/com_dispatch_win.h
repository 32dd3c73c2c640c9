#pragma once
// Late-bound COM automation objects ("WScript.Shell",
// "Scripting.FileSystemObject"), the way a script host uses them: create by
// program identifier, call methods and set properties by name. Failures are
// results (an empty object, false, an empty text), never exceptions.

// windows.h comes before the headers that extend it.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <string>

namespace orvane::com {

// COM for the calling thread from construction to destruction (a single-
// threaded apartment, as the program's UI thread has one). When the thread
// already has COM in another model the object only notes it and leaves COM
// as it is.
class Apartment {
 public:
  Apartment();
  ~Apartment();
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  bool initialised_ = false;
};

// An IDispatch pointer, released with the object.
class Dispatch {
 public:
  Dispatch() = default;
  explicit Dispatch(IDispatch* taken) : pointer_(taken) {}
  ~Dispatch();
  Dispatch(Dispatch&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
  Dispatch& operator=(Dispatch&& other) noexcept;
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;

  // The object that program identifier names; empty when it cannot be made.
  static Dispatch create(const wchar_t* programId);

  explicit operator bool() const { return pointer_ != nullptr; }

  // A method with one text argument that answers an object.
  Dispatch callForObject(const wchar_t* method, const std::wstring& argument) const;
  // A method with one text argument that answers a text; false on failure.
  bool callForText(const wchar_t* method, const std::wstring& argument, std::wstring& out) const;
  // A method without arguments whose answer is not read.
  bool call(const wchar_t* method) const;
  bool getText(const wchar_t* property, std::wstring& out) const;
  bool setText(const wchar_t* property, const std::wstring& value) const;
  bool setInteger(const wchar_t* property, int value) const;

 private:
  // Invokes `name` with `arguments` (in call order); `result` may be null.
  bool invoke(const wchar_t* name, WORD kind, VARIANT* arguments, UINT count,
              VARIANT* result) const;
  IDispatch* pointer_ = nullptr;
};

}  // namespace orvane::com
