#pragma once
// A storage destination described by an address, as vimbra-upload --add-destination takes it:
//   sftp://user@host[:port]/folder/       the folder's path absolute, /~/ for the home folder
//   ftps://user@host[:port]/folder/       FTP with explicit TLS, required
//   ftp://user@host[:port]/folder/        plain FTP (password and pictures unencrypted)
//   s3://[keyid@]bucket/prefix/?endpoint=https://host&region=r
// with the options random=N (random names of N characters), key=FILE (SFTP private key),
// ca-file=FILE (FTPS, S3), acl=VALUE and style=path|virtual (S3). Secrets never come in the
// address (other users can read command lines): they come from the environment.
#include "hosts/destinations/SxcuImport.h"

namespace vimbra::destinations {

struct StorageSecrets {
    QString password; // SFTP, FTP
    QString keyId;    // S3, when the address names none
    QString secret;   // S3
};

// Whether text is meant as such an address (its scheme is one of the four).
bool IsStorageUrl(const QString& text);

ImportResult ParseStorageUrl(const QString& url, const QString& publicBase,
                             const StorageSecrets& secrets);

} // namespace vimbra::destinations
