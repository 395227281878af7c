// Stand-in for the subset of the Windows API that the module uses, for hosts
// without Windows. Names, values and calling rules follow Windows so that the
// module's code reads the same on both; behaviour is what the module relies on.
#pragma once

#include <cstdint>

// Signed, so every code below with the top bit set is negative: E_FAIL, 0x80004005, reads as
// -2147467259, which FAILED sees below zero.
typedef int32_t HRESULT;
typedef uint32_t ULONG;
// Exactly 32 bits as on Windows, even where long is 64 bits.
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef DWORD LCID;
typedef long DISPID;
typedef void* HANDLE;
typedef void* LPVOID;
// A 16-bit UTF-16 unit on every host, where wchar_t is 32 bits on most Unix hosts.
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef const WCHAR* LPCWSTR;
typedef const char* LPCSTR;

// Fields of 4, 2, 2 and 8 bytes fall at offsets 0, 4, 6 and 8 with no padding, 16 bytes as on
// Windows.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
bool IsEqualGUID(REFGUID a, REFGUID b);
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

#define STDMETHODCALLTYPE
// extern "C" keeps exports such as DllGetClassObject unmangled, so they can be found by name in a
// loaded library.
#define STDAPI extern "C" HRESULT
#define WINAPI
#define TRUE 1
#define FALSE 0

#define S_OK ((HRESULT)0)
// S_FALSE is a success: SUCCEEDED accepts it, so code wanting S_OK alone must compare with it.
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
// Only the sign counts: 0 and 1 succeed, every code with the top bit set fails.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define CLSCTX_INPROC_SERVER 0x1
#define REGCLS_MULTIPLEUSE 1
#define COINIT_APARTMENTTHREADED 0x2
// COINIT_MULTITHREADED is 0, so a mode is told by the 0x2 bit, never by masking with this value.
#define COINIT_MULTITHREADED 0x0
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_FAILED 0xFFFFFFFFu
#define CP_ACP 0u
#define CP_UTF8 65001u

typedef enum { APTTYPE_CURRENT = -1, APTTYPE_STA = 0, APTTYPE_MTA = 1, APTTYPE_MAINSTA = 3 } APTTYPE;
typedef enum { APTTYPEQUALIFIER_NONE = 0 } APTTYPEQUALIFIER;

struct ITypeInfo;
struct DISPPARAMS;
struct VARIANT;
struct EXCEPINFO;

// Pure virtual, so objects from a loaded library are called through their vtables; AddRef and
// Release return the new count.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct IDispatch : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;
};

struct IClassFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;

// COM runtime: a per-thread apartment count, in-process servers only.
HRESULT CoInitialize(LPVOID reserved);
// As on Windows, each successful call, S_FALSE included, needs its own CoUninitialize.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit);
void CoUninitialize();
HRESULT CoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// COM strings: length-prefixed UTF-16, always terminated.
BSTR SysAllocString(const OLECHAR* text);
// length counts OLECHARs, not bytes, and excludes the terminator.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// Code-page conversion; only CP_UTF8 is served (CP_ACP is taken as UTF-8).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, WCHAR* destination,
                        int destinationLength);
// As on Windows, a sourceLength of -1 means a terminated source whose terminator is counted.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int sourceLength, char* destination,
                        int destinationLength, LPCSTR defaultChar, BOOL* usedDefaultChar);

// Kernel objects: an unnamed mutex, recursive for its owning thread as on Windows.
HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name);
// The timeout is ignored: the wait blocks until the mutex is taken, as with INFINITE.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// A thread that waited twice must release twice before another thread can take the mutex.
BOOL ReleaseMutex(HANDLE handle);
BOOL CloseHandle(HANDLE handle);
