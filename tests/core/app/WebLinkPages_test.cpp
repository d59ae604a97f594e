// The settings behind the web links come from a file the user (or anyone who can
// write it) controls: neither a base address nor a fixed page may send a link to
// another host or scheme.
#include <gtest/gtest.h>

#include <string>

#include "app/ZEBWebLinks.h"

namespace quentiva {
namespace {

std::string GVAAddress(const std::string& base, const std::string& page) {
    TZEBWebLinks links;
    links.SetBaseAddress(wlGVA, base);
    links.SetFixedPage(wlGVA, page);
    const TWebLink* link = links.FindLink(wlGVA);
    return link ? link->GetLinkAddress() : "<no link>";
}

TEST(WebLinkPages, PagesAndBaseAddressesCannotChangeTheHostOrTheScheme) {
    struct TCase {
        const char* Base;
        const char* Page;
        const char* Address;  // "" when the link builds none
    };
    const TCase cases[] = {
        {"https://gva.test", "/map", "https://gva.test/map"},
        {"https://gva.test", "?layer=1#top", "https://gva.test?layer=1#top"},
        {"https://gva.test", "", "https://gva.test"},
        // A page that would make the base address a user name of another host...
        {"https://gva.test", "@evil.test/map", ""},
        {"https://gva.test", "/x@evil.test", ""},
        // ...extend the host name, start another address or change the scheme.
        {"https://gva.test", ".evil.test/map", ""},
        {"https://gva.test", "//evil.test/map", ""},
        {"https://gva.test", "/redirect?to=https://evil.test", ""},
        {"https://gva.test", "javascript:alert(1)", ""},
        {"https://gva.test", "/map\\..\\x", ""},
        {"https://gva.test", "/map page", ""},
        // The base address itself follows the same rule.
        {"https://gva.test@evil.test", "/map", ""},
        {"https://user@gva.test", "/map", ""},
        {"file:///etc", "/passwd", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVAAddress(c.Base, c.Page), c.Address) << c.Base << " + " << c.Page;
}

TEST(WebLinkPages, AFixedPageLinkWithAnUnusablePageBuildsNoAddress) {
    TZEBWebLinks links;
    links.SetPostCode("AB1 2CD");
    links.SetBaseAddress(wlVOA, "https://voa.test");
    links.SetFixedPage(wlVOA, "/voa/search");
    const TWebLink* voa = links.FindLink(wlVOA);
    ASSERT_NE(voa, nullptr);
    EXPECT_EQ(voa->GetLinkAddress().rfind("https://voa.test/voa/search", 0), 0u) << voa->GetLinkAddress();
    links.SetFixedPage(wlVOA, "@evil.test/voa");
    EXPECT_EQ(voa->GetLinkAddress(), "");
    EXPECT_FALSE(links.FixedPageUsable(wlVOA));
}

}  // namespace
}  // namespace quentiva
