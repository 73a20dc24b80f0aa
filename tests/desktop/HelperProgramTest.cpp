// Helper programs are found beside the program in the build tree and in the helpers' folder of
// an installed program.
#include "platform/linux/desktop/HelperProgram.h"
#include "uplog/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {
void MakeProgram(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}
} // namespace

TEST(HelperProgram, BesideTheProgramFirstThenTheInstalledHelpersFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString beside = bin + QStringLiteral("/vimbra-clipkeep");
    const QString installed = QDir::cleanPath(bin + QStringLiteral("/" VIMBRA_HELPERS_FROM_BIN) +
                                              QStringLiteral("/vimbra-clipkeep"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // Neither: the path beside, so the error names where it was looked for first.
    EXPECT_EQ(HelperProgramPath(bin, QStringLiteral("vimbra-clipkeep")), beside);
    MakeProgram(installed);
    EXPECT_EQ(HelperProgramPath(bin, QStringLiteral("vimbra-clipkeep")), installed);
    MakeProgram(beside);
    EXPECT_EQ(HelperProgramPath(bin, QStringLiteral("vimbra-clipkeep")), beside);
}
