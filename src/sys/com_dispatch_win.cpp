/*
 * Late-bound COM automation: Apartment brackets COM for the calling thread, Dispatch::create makes
 * an object from a program identifier, and every call, get and set goes through invoke, which
 * looks the member's name up with GetIDsOfNames and then calls Invoke. Arguments and answers sit
 * in Variant holders that clear themselves, so any string made by makeText and any returned value
 * is freed on every path. Dispatch can be moved but not copied, and it releases its pointer
 * exactly once.
 */
#include "sys/com_dispatch_win.h"

#include <objbase.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvane::com {
namespace {

// A VARIANT cleared with the object.
struct Variant {
  // VariantInit sets the type to VT_EMPTY, so the destructor's VariantClear does no harm when no
  // call ever filled the value.
  Variant() { VariantInit(&value); }
  ~Variant() { VariantClear(&value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT value;
};

bool makeText(const std::wstring& text, VARIANT& out) {
  VariantInit(&out);
  out.vt = VT_BSTR;
  out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // A null BSTR is accepted for empty text, since COM reads it as an empty string; for any other
  // text, null means the allocation failed.
  return out.bstrVal != nullptr || text.empty();
}

}  // namespace

Apartment::Apartment() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE: already initialised in this model, which still needs its
  // matching uninitialise; RPC_E_CHANGED_MODE: another model, left alone.
  initialised_ = SUCCEEDED(hr);
}

Apartment::~Apartment() {
  if (initialised_) CoUninitialize();
}

Dispatch::~Dispatch() {
  if (pointer_ != nullptr) pointer_->Release();
}

Dispatch& Dispatch::operator=(Dispatch&& other) noexcept {
  if (this != &other) {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = std::exchange(other.pointer_, nullptr);
  }
  return *this;
}

Dispatch Dispatch::create(const wchar_t* programId) {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(programId, &clsid))) return {};
  IDispatch* object = nullptr;
  // Both in-process and out-of-process servers are accepted. Any failure gives an empty Dispatch,
  // and every later call on it returns false.
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              IID_IDispatch, reinterpret_cast<void**>(&object)))) {
    return {};
  }
  return Dispatch(object);
}

bool Dispatch::invoke(const wchar_t* name, WORD kind, VARIANT* arguments, UINT count,
                      VARIANT* result) const {
  if (pointer_ == nullptr) return false;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(pointer_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  // IDispatch takes the arguments last to first.
  std::vector<VARIANT> reversed(arguments, arguments + count);
  // For arguments (a, b), Invoke sees rgvarg [b, a]. The copies are shallow, so the caller's
  // holders still own and free any strings.
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS parameters{};
  parameters.rgvarg = reversed.empty() ? nullptr : reversed.data();
  parameters.cArgs = count;
  DISPID named = DISPID_PROPERTYPUT;
  // A property put must mark its one argument as the named argument DISPID_PROPERTYPUT, or Invoke
  // rejects the call.
  if (kind == DISPATCH_PROPERTYPUT) {
    parameters.rgdispidNamedArgs = &named;
    parameters.cNamedArgs = 1;
  }
  return SUCCEEDED(pointer_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result,
                                    nullptr, nullptr));
}

Dispatch Dispatch::callForObject(const wchar_t* method, const std::wstring& argument) const {
  Variant text;
  if (!makeText(argument, text.value)) return {};
  Variant result;
  if (!invoke(method, DISPATCH_METHOD, &text.value, 1, &result.value)) return {};
  if (result.value.vt != VT_DISPATCH || result.value.pdispVal == nullptr) return {};
  IDispatch* object = result.value.pdispVal;
  // The result holder releases its reference when it clears, so one more reference is taken for
  // the returned Dispatch to own.
  object->AddRef();
  return Dispatch(object);
}

bool Dispatch::callForText(const wchar_t* method, const std::wstring& argument,
                           std::wstring& out) const {
  Variant text;
  if (!makeText(argument, text.value)) return false;
  Variant result;
  if (!invoke(method, DISPATCH_METHOD, &text.value, 1, &result.value)) return false;
  if (result.value.vt != VT_BSTR) return false;
  out.assign(result.value.bstrVal, SysStringLen(result.value.bstrVal));
  return true;
}

bool Dispatch::call(const wchar_t* method) const {
  Variant result;
  // Whatever the method returns lands in a holder that clears it, so the answer is dropped without
  // leaking.
  return invoke(method, DISPATCH_METHOD, nullptr, 0, &result.value);
}

bool Dispatch::getText(const wchar_t* property, std::wstring& out) const {
  Variant result;
  if (!invoke(property, DISPATCH_PROPERTYGET, nullptr, 0, &result.value)) return false;
  if (result.value.vt != VT_BSTR) return false;
  out.assign(result.value.bstrVal, SysStringLen(result.value.bstrVal));
  return true;
}

bool Dispatch::setText(const wchar_t* property, const std::wstring& value) const {
  Variant text;
  if (!makeText(value, text.value)) return false;
  return invoke(property, DISPATCH_PROPERTYPUT, &text.value, 1, nullptr);
}

bool Dispatch::setInteger(const wchar_t* property, int value) const {
  Variant number;
  // VT_I4 carries a 32-bit signed integer in lVal, which is the same width as int on Windows.
  number.value.vt = VT_I4;
  number.value.lVal = value;
  return invoke(property, DISPATCH_PROPERTYPUT, &number.value, 1, nullptr);
}

}  // namespace orvane::com
