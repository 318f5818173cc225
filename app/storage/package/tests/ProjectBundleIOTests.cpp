#include "app/storage/package/ProjectBundleIO.h"

#include "app/model/project/ProjectBundleError.h"

#include <gtest/gtest.h>

namespace projectBundleIOTests {

using namespace kestrovane;

TEST(ProjectBundleIO, SaveOutcomeDescriptionIsTheErrorsOwnText)
{
    auto destination = Url::fileUrl("/home/ann/Démo 1.kestrovane");
    auto recovery = Url::fileUrl("/home/ann/.recovery 1");
    for (const auto& maybeRecovery : { std::optional<Url>(), std::optional<Url>(recovery) }) {
        SCOPED_TRACE(maybeRecovery.has_value());
        auto text = ProjectBundleIO::saveOutcomeUnknownDescription(destination, maybeRecovery);
        EXPECT_EQ(text, ProjectBundleError::saveOutcomeUnknown(destination, maybeRecovery).errorDescription());
        EXPECT_NE(text.find("/home/ann/Démo 1.kestrovane"), std::string::npos);
        EXPECT_EQ(text.find("%20"), std::string::npos);
    }
}

TEST(ProjectBundleIO, ProjectTypeIsTheKestrovanePackage)
{
    const auto& type = ProjectBundleIO::projectUTType();
    EXPECT_EQ(type.identifier, "com.kestrovane.project");
    EXPECT_EQ(type.filenameExtension, "kestrovane");
    EXPECT_EQ(&type, &ProjectBundleIO::projectUTType());
}

}
