/*
 * These tests cover TZEBWebLinks, which holds ten link kinds, each building a web address from a
 * base address set by settings plus the postcode, town, address, site name or coordinates given to
 * it. Typed values are percent-encoded or replaced so that they cannot add query parameters,
 * fragments, control characters or template markers to an address. The helpers give every link a
 * distinct test host and pull the query parameter names out of an address, so that address shapes
 * can be compared. Each test sets values on one links object and then reads GetLinkAddress; an
 * empty string means the link builds no address.
 */
#include "app/ZEBWebLinks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/SettingsFile.h"

namespace quentiva {
namespace {

// Test base addresses: one host per service so a mix-up shows.
void SetTestBases(TZEBWebLinks& links) {
    for (const auto& link : links.Links())
        links.SetBaseAddress(link->LinkType, "https://" + WebLinkSettingKey(link->LinkType) + ".test");
    links.SetFixedPage(wlVOA, "/voa/search");
    links.SetFixedPage(wlTrafficCounts, "/traffic");
    links.SetFixedPage(wlGVA, "/map");
}

// This returns "<no link>" rather than an empty string, so a missing link cannot pass for a link
// that builds no address.
std::string AddressOf(const TZEBWebLinks& links, TWebLinkType type) {
    const TWebLink* link = links.FindLink(type);
    return link ? link->GetLinkAddress() : "<no link>";
}

// The query parameter names of an address, in order.
std::vector<std::string> ParameterNames(const std::string& address) {
    // The text between '?' and the first '#' is split on '&', and the part of each pair before '='
    // is kept. For example, "a?x=1&y#f" gives {"x","y"}, and an address with no '?' gives an empty
    // list.
    std::vector<std::string> names;
    const auto q = address.find('?');
    if (q == std::string::npos) return names;
    std::string query = address.substr(q + 1);
    query = query.substr(0, query.find('#'));
    std::size_t start = 0;
    // Using <= lets an empty final part count as a name. "p?" gives {""}, and "p?x=1&" gives
    // {"x",""}, so a stray '&' changes the list.
    while (start <= query.size()) {
        // std::min turns a missing '&' (npos) into the end of the query, so the last pair runs to
        // the end.
        const auto end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        names.push_back(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    return names;
}

TEST(WebLinksTest, TheTenLinksInMenuOrder) {
    TZEBWebLinks links;
    // The menu starts with a stale item and is filled twice. Ending at exactly ten items shows
    // that PopulateMenu replaces the contents rather than appending.
    std::vector<TWebLinkMenuItem> menu{{"stale item", nullptr}};
    links.PopulateMenu(menu, true);
    links.PopulateMenu(menu, false);  // a second call leaves one set
    const std::vector<std::string> captions = {
        "Google Maps", "Bing Maps", "Completely Retail Search Matches", "Shopproperty Search Matches",
        "NovaLoca Search Matches", "Scottish Assessors", "VOA", "Traffic Counts", "Google this address",
        "AY Valuation Map"};
    ASSERT_EQ(menu.size(), captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(menu[i].Caption, captions[i]);
        // Menu order is the order of Links(), and each item points at the link object that the
        // links set owns.
        EXPECT_EQ(menu[i].Link, links.Links()[i].get());
    }
    // Rating lists and Land Registry have types and captions but are not among the ten links:
    // FindLink gives null for the former, while WebLinkCaption still names the latter.
    EXPECT_EQ(links.FindLink(wlRatingLists), nullptr);
    EXPECT_EQ(WebLinkCaption(wlLandRegistry), "Land Registry");
    EXPECT_EQ(WebLinkCaption(wlUnknown), "");
}

TEST(WebLinksTest, PostcodeAddresses) {
    TZEBWebLinks links;
    SetTestBases(links);
    links.SetPostCode("AB1 2CD");
    struct TCase {
        TWebLinkType Type;
        std::string Expected;
    };
    // The expected addresses show each service's own encoding. Google Maps writes a space as '+',
    // Bing as %20, and some services take only the first part of the postcode, such as "AB1".
    const std::vector<TCase> cases = {
        {wlGoogleMaps, "https://GoogleMaps.test/maps?q=AB1+2CD(AB1+2CD)"},
        {wlVirtualEarth, "https://VirtualEarth.test/default.aspx?v=2&style=r&where1=AB1%202CD"},
        {wlShopProperty, "https://ShopProperty.test/PropertySearch.aspx?Postcode=AB1"},
        {wlCompletelyRetail,
         "https://CompletelyRetail.test/search/find_a_property?category_id=&tenure=&town_id=&town=Town&postcode=AB1"
         "&agent_id=&size_min=from&size_max=to&metric=sq_ft&rent_min=from&rent_max=to&period=pa"
         "&submit=Find+A+Property"},
        {wlNovaLoca,
         "https://NovaLoca.test/property-search-results/default.aspx?page=1&propertytypes=&saletypes=1,2&status=0"
         "&sizefrom=1&sizeto=500000%2b&sizetype=2&location=AB1&distance=20&map=false"},
        {wlScottishAssessors,
         "https://ScottishAssessors.test/search.php?SEARCHED=1&SEARCH_TABLE=valuation_roll&SEARCH_TERM=AB1"
         "&x=11&y=13#results"},
        {wlVOA, "https://VOA.test/voa/search"},
        {wlTrafficCounts, "https://TrafficCounts.test/traffic"},
        // Only a postcode: the address link takes no postcode.
        {wlGoogleAddress, ""},
        {wlGVA, "https://GVA.test/map"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressOf(links, c.Type), c.Expected) << WebLinkCaption(c.Type);
}

TEST(WebLinksTest, LongPostcodesAreCutPerService) {
    TZEBWebLinks links;
    SetTestBases(links);
    // The postcode is cut per service: Bing keeps "SW1A 1AA", the first eight characters;
    // Completely Retail keeps "SW1A"; Shopproperty keeps "SW1", three characters, as it kept "AB1"
    // from "AB1 2CD".
    links.SetPostCode("SW1A 1AAXYZ");
    EXPECT_EQ(AddressOf(links, wlVirtualEarth), "https://VirtualEarth.test/default.aspx?v=2&style=r&where1=SW1A%201AA");
    EXPECT_NE(AddressOf(links, wlCompletelyRetail).find("&postcode=SW1A&"), std::string::npos);
    EXPECT_EQ(AddressOf(links, wlShopProperty), "https://ShopProperty.test/PropertySearch.aspx?Postcode=SW1");
    // Google Maps takes the whole postcode.
    EXPECT_EQ(AddressOf(links, wlGoogleMaps), "https://GoogleMaps.test/maps?q=SW1A+1AAXYZ(SW1A+1AAXYZ)");
}

TEST(WebLinksTest, TypedTextCannotChangeTheAddress) {
    // Each string tries to break out of its slot. It may add a parameter or a fragment, start a
    // query, carry a ready-made escape, look like a $$ template marker, hold a '+' or a path, or
    // add a pound sign with CR and LF.
    const std::vector<std::string> hostile = {"&x=1#", "AB1&x=1#", "?a=b", "%41", "$$TOWN$$", "a+b", "/../x",
                                              "\xC2\xA3\r\n"};
    for (const auto& text : hostile) {
        TZEBWebLinks plain;
        SetTestBases(plain);
        plain.SetPostCode("AB1");
        plain.SetTownName("Town");
        plain.SetAddress("x");
        plain.SetSiteName("y");
        TZEBWebLinks typed;
        SetTestBases(typed);
        typed.SetPostCode(text);
        typed.SetTownName("Town " + text);
        typed.SetAddress(text);
        typed.SetSiteName(text);
        for (const auto& link : typed.Links()) {
            const std::string address = link->GetLinkAddress();
            // The reference comes from a links set filled with harmless values, so the typed set
            // must yield the same parameter names and the same presence or absence of a '#' for
            // every link.
            const std::string reference = plain.FindLink(link->LinkType)->GetLinkAddress();
            // Same parameters as with an ordinary postcode, no fragment of the user's making.
            EXPECT_EQ(ParameterNames(address), ParameterNames(reference)) << text << " " << link->Caption;
            EXPECT_EQ(address.find('#') == std::string::npos, reference.find('#') == std::string::npos) << text;
            // No "$$" may survive, so typed text such as "$$TOWN$$" is never expanded as a
            // template marker.
            EXPECT_EQ(address.find("$$"), std::string::npos) << text;
            // The cast to unsigned char keeps UTF-8 bytes such as 0xC2 above the space character,
            // so only the CR and LF bytes would fail this check.
            for (const char c : address) EXPECT_GE(static_cast<unsigned char>(c), ' ') << text << " " << address;
            // Spaces typed by the user are always replaced; only the address link's own
            // template holds spaces.
            if (link->LinkType != wlGoogleAddress) {
                EXPECT_EQ(address.find(' '), std::string::npos) << address;
            }
        }
    }
    TZEBWebLinks links;
    SetTestBases(links);
    links.SetPostCode("&x=1#");
    // In this worked example, "&x=1#" becomes %26x%3D1%23 in both the %20-style and the '+'-style
    // links, so reserved characters are always escaped.
    EXPECT_EQ(AddressOf(links, wlVirtualEarth), "https://VirtualEarth.test/default.aspx?v=2&style=r&where1=%26x%3D1%23");
    EXPECT_EQ(AddressOf(links, wlGoogleMaps), "https://GoogleMaps.test/maps?q=%26x%3D1%23(%26x%3D1%23)");
}

TEST(WebLinksTest, PercentEncoding) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AB1 2CD", "AB1 2CD"},
        {"az-AZ_09.~", "az-AZ_09.~"},
        {"&=#?%+/", "%26%3D%23%3F%25%2B%2F"},
        {"\xC2\xA3", "%C2%A3"},
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(PercentEncodeForQuery(text), expected) << expected;
}

TEST(WebLinksTest, TownAddressAndCoordinates) {
    TZEBWebLinks links;
    SetTestBases(links);
    // With only a town, Shopproperty searches by Town=, Completely Retail fills its town and
    // leaves the placeholder text "Postcode" in place of a postcode, and Google Maps uses the town
    // in both places.
    links.SetTownName("Bath Spa");
    links.SetAddress("1 High St");
    EXPECT_EQ(AddressOf(links, wlShopProperty), "https://ShopProperty.test/PropertySearch.aspx?Town=Bath%20Spa");
    EXPECT_NE(AddressOf(links, wlCompletelyRetail).find("&town=Bath+Spa&postcode=Postcode&"), std::string::npos);
    EXPECT_EQ(AddressOf(links, wlGoogleMaps), "https://GoogleMaps.test/maps?q=Bath+Spa(Bath+Spa)");
    // The address link takes the whole postcode, not cut to its width.
    links.SetPostCode("BA1 1AAXYZ9");
    // The address link joins the address, the town and the full postcode with plain spaces,
    // writing '+' only within each value.
    EXPECT_EQ(AddressOf(links, wlGoogleAddress), "https://GoogleAddress.test/#q=1+High+St Bath+Spa BA1+1AAXYZ9");
    links.SetSiteName("Old Mill");
    // Once a site name is set, Google Maps shows the postcode and puts the site name in the
    // parentheses.
    EXPECT_EQ(AddressOf(links, wlGoogleMaps), "https://GoogleMaps.test/maps?q=BA1+1AAXYZ9(Old+Mill)");

    links.SetLatitude(51.5);
    links.SetLongitude(-0.125);
    // Valid coordinates take the place of the postcode for Bing and Google Maps and are written as
    // latitude,longitude.
    EXPECT_EQ(AddressOf(links, wlVirtualEarth), "https://VirtualEarth.test/default.aspx?v=2&style=r&where1=51.5,-0.125");
    EXPECT_EQ(AddressOf(links, wlGoogleMaps), "https://GoogleMaps.test/maps?q=51.5,-0.125(Old+Mill)");
    // A new town makes the coordinates invalid; the same town or an empty one does not.
    links.SetTownName("Bath Spa");
    EXPECT_TRUE(links.HasValidWoorldCoord());
    links.SetTownName("");
    EXPECT_TRUE(links.HasValidWoorldCoord());
    // Only a different, non-empty town resets the coordinates, to latitude -91 and longitude -180.
    // That latitude lies outside the valid range, so HasValidWoorldCoord turns false.
    links.SetTownName("Wells");
    EXPECT_FALSE(links.HasValidWoorldCoord());
    EXPECT_EQ(links.Latitude(), -91);
    EXPECT_EQ(links.Longitude(), -180);

    // After ClearValues every link that needs a value builds nothing; GVA is skipped because its
    // fixed page alone still builds an address.
    links.ClearValues();
    for (const auto& link : links.Links()) {
        if (link->LinkType != wlGVA) {
            EXPECT_EQ(link->GetLinkAddress(), "") << link->Caption;
        }
    }
}

TEST(WebLinksTest, CoordinateRangeIncludesItsEnds) {
    struct TCase {
        double Latitude, Longitude;
        bool Valid;
    };
    // Both ends of the ranges, -90 to 90 and -180 to 180, are valid. The cleared pair -91,-180
    // fails on its latitude alone.
    const std::vector<TCase> cases = {
        {90, -180, true}, {-90, 180, true}, {0, 0, true},         {90.000001, 0, false},
        {-91, 0, false},  {0, -180.5, false}, {0, 180.0001, false}, {-91, -180, false},
    };
    TZEBWebLinks links;
    EXPECT_FALSE(links.HasValidWoorldCoord());  // cleared on creation
    for (const auto& c : cases) {
        links.SetLatitude(c.Latitude);
        links.SetLongitude(c.Longitude);
        EXPECT_EQ(links.HasValidWoorldCoord(), c.Valid) << c.Latitude << "," << c.Longitude;
    }
}

TEST(WebLinksTest, BaseAddressesComeOnlyFromSettings) {
    TZEBWebLinks links;
    links.SetPostCode("AB1 2CD");
    // No built-in addresses.
    for (const auto& link : links.Links()) EXPECT_EQ(link->GetLinkAddress(), "") << link->Caption;

    struct TCase {
        const char* Setting;
        const char* Base;
    };
    // A setting is trimmed and loses a trailing '/', keeps the case of its scheme, and must be
    // http or https with a host and no spaces; otherwise the base address is empty and so is the
    // link's address.
    const std::vector<TCase> cases = {
        {"https://maps.example", "https://maps.example"},
        {"http://maps.example/", "http://maps.example"},
        {"  HTTPS://maps.example  ", "HTTPS://maps.example"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"https://maps example", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        TSettingsFile settings;
        settings.WriteString("WebLinks", "GoogleMaps", c.Setting);
        // The same links object is reused for every case, since each LoadSettings replaces the
        // base addresses. The last block relies on this when Google Maps loses its base.
        links.LoadSettings(settings);
        EXPECT_EQ(links.BaseAddress(wlGoogleMaps), c.Base) << c.Setting;
        const std::string expected = *c.Base ? std::string(c.Base) + "/maps?q=AB1+2CD(AB1+2CD)" : "";
        EXPECT_EQ(AddressOf(links, wlGoogleMaps), expected) << c.Setting;
    }

    TSettingsFile settings;
    // The VOAPage key sets VOA's fixed page. GVA has no page key, so its address is the base
    // address alone.
    settings.LoadFromText("[WebLinks]\nVOA=https://voa.example\nVOAPage=/find\nGVA=https://gva.example\n");
    links.LoadSettings(settings);
    EXPECT_EQ(AddressOf(links, wlVOA), "https://voa.example/find");
    EXPECT_EQ(AddressOf(links, wlGVA), "https://gva.example");
    EXPECT_EQ(AddressOf(links, wlGoogleMaps), "");  // reloaded without it
}

TEST(WebLinksTest, VisitingOpensOnlyBuiltAddresses) {
    TZEBWebLinks links;
    SetTestBases(links);
    links.SetPostCode("AB1 2CD");
    std::vector<std::string> opened;
    // The opener records each address instead of opening it, so the test can count what VisitLink
    // actually hands on.
    links.SetOpener([&](const std::string& address) { opened.push_back(address); });
    std::vector<TWebLinkMenuItem> menu;
    links.PopulateMenu(menu);
    for (const auto& item : menu) links.VisitLink(*item.Link);
    // Every link but "Google this address" builds an address from a postcode.
    ASSERT_EQ(opened.size(), 9u);
    EXPECT_EQ(opened[0], "https://GoogleMaps.test/maps?q=AB1+2CD(AB1+2CD)");
    EXPECT_EQ(opened[8], "https://GVA.test/map");
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()).size(), 9u);
}

TEST(WebLinksTest, FullSearchTemplatesWinWhenSet) {
    TZEBWebLinks links;
    SetTestBases(links);
    links.SetPostCode("AB1 2CD");
    // FindLink returns a const pointer; the const_cast lets the test set Bing's full-search
    // template directly.
    auto* bing = dynamic_cast<TSimpleWebLink*>(const_cast<TWebLink*>(links.FindLink(wlVirtualEarth)));
    ASSERT_NE(bing, nullptr);
    // With full search on, this template wins and $$POSTAL$$ takes the encoded postcode,
    // "AB1%202CD". SetFullSearch(false) falls back to the ordinary template.
    bing->ValueByPostalCodeFullSrch = "/full?pc=$$POSTAL$$";
    EXPECT_EQ(AddressOf(links, wlVirtualEarth), "https://VirtualEarth.test/full?pc=AB1%202CD");
    links.SetFullSearch(false);
    EXPECT_EQ(AddressOf(links, wlVirtualEarth), "https://VirtualEarth.test/default.aspx?v=2&style=r&where1=AB1%202CD");
}

}  // namespace
}  // namespace quentiva
