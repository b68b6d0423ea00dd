#pragma once
// The app-services SDK's default app object. Asking for it creates it, once per SDK installation.
// Any thread.
#include <string>

namespace kb::sdk {

class AppServicesApp {
  public:
    // Null (with a warning) when no SDK is installed.
    static AppServicesApp* defaultInstance();
    const std::string& name() const { return m_name; }

    explicit AppServicesApp(std::string name) : m_name(std::move(name)) {}

  private:
    std::string m_name;
};

} // namespace kb::sdk
