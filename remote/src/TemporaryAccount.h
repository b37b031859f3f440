#pragma once
// The local account the unit mounts the disc share with: "Pelorin" and two digits, a
// random password, made for one mount request and deleted when the object goes. It is
// restricted from its first moment: made disabled and expiring a minute ahead, then
// turned into an enabled guest. A crash at any point leaves at most an expiring account
// the next start-up removes. Its comment names this process (OwnerMark), so that the
// start-up clean-up of a second instance leaves it alone. GUI thread only.
#include <wx/string.h>

#include <ctime>
#include <string>
#include <vector>

namespace pelremote {

class TemporaryAccount {
 public:
  static constexpr int kLifetimeSeconds = 60;
  // Names drawn before giving up.
  static constexpr int kMaxNameDraws = 100;
  static constexpr const char* kComment = "PelorinRemote mount account";

  TemporaryAccount() = default;
  TemporaryAccount(const TemporaryAccount&) = delete;
  TemporaryAccount& operator=(const TemporaryAccount&) = delete;
  ~TemporaryAccount();

  // Add, then Enable; false when either fails (the account is then deleted with the object).
  bool Create();
  // The first step: a free name, a password, and the account made disabled and expiring.
  bool Add();
  // The second step: an enabled guest, still expiring.
  bool Enable();

  const std::wstring& Name() const { return name_; }
  const std::wstring& Password() const { return password_; }

  // Whether `name` is an account such as this class makes: the name's form, expiring
  // within the lifetime of `now`, and a guest or still disabled; its owner is not asked.
  static bool LooksTemporary(const wxString& name, std::time_t now, wxString* comment);
  // The names of the computer's accounts, page by page; as many as could be read.
  static std::vector<wxString> AccountNames();

 private:
  std::wstring name_;
  std::wstring password_;
};

}  // namespace pelremote
