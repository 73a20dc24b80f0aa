#pragma once
// Uploads to a bucket of an S3-compatible object store, and deletions there. Requests are signed
// by libcurl (AWS Signature Version 4, CURLOPT_AWS_SIGV4) with the payload left unsigned, so the
// picture streams from disk. A key that is taken is never overwritten: the object is looked up
// first (HEAD), and the PUT carries If-None-Match: * for services that honour it; a taken name
// is replaced by a random one of at least 16 characters.
#include "hosts/destinations/Destination.h"
#include "hosts/destinations/DestinationUpload.h"

namespace vimbra::destinations {

UploadOutcome UploadToS3(HttpCli& client, const Destination& destination, const QString& path);

DeleteOutcome DeleteFromS3(HttpCli& client, const Destination& destination,
                           const QString& storedKey);

} // namespace vimbra::destinations
