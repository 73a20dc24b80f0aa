// The secret service as the program and vimbra-upload use it, in an object file of its own so
// that the command-line tool links none of the window program's platform.
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/keychain/KeychainSecretStore.h"

namespace vimbra {

std::unique_ptr<SecretStore> MakeLinuxSecretStore() {
    return std::make_unique<KeychainSecretStore>(QStringLiteral("Vimbra Uploader"),
                                                 KeychainSecretStore::Waits{});
}

} // namespace vimbra
