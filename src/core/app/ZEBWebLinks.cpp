/*
 * Builds web addresses about one site for a fixed list of link types and passes the chosen address
 * to an opener. TZEBWebLinks holds the site's values (coordinates, postcode, town, site name,
 * address), plus a base address and a fixed page per link type, which LoadSettings reads from the
 * [WebLinks] section. Its constructor creates every link with itself as owner. Each link's
 * GetLinkAddress gets a checked base address from the owner and fills a template with encoded site
 * values; it gives an empty address when a needed value is missing or a setting is refused.
 * VisitLink opens only non-empty addresses.
 */
#include "app/ZEBWebLinks.h"

#include <array>

#include "app/SettingsFile.h"
#include "foundation/NumberFormat.h"
#include "app/DesktopHandOver.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

constexpr std::string_view WebLinksSection = "WebLinks";

// Both tables are indexed by a link type's numeric value, so an entry's position decides which
// type it serves; the empty first entries give no caption and no key.
constexpr std::array<std::string_view, 14> Captions = {
    "",    "Google Maps", "Bing Maps", "Rating Lists", "Rating Lists 2010", "Land Registry", "Shopproperty Search Matches",
    "NovaLoca Search Matches", "Scottish Assessors", "Completely Retail Search Matches", "VOA", "Traffic Counts",
    "Google this address", "AY Valuation Map"};

constexpr std::array<std::string_view, 14> SettingKeys = {
    "",           "GoogleMaps", "VirtualEarth",      "RatingLists",      "RatingLists2010", "LandRegistry", "ShopProperty",
    "NovaLoca",   "ScottishAssessors", "CompletelyRetail", "VOA", "TrafficCounts", "GoogleAddress", "GVA"};

// Checked before the tables are indexed, so an out-of-range type gives an empty caption or key
// instead of a read past their end.
bool ValidType(TWebLinkType type) { return type >= wlUnknown && type <= wlGVA; }

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: "a b" with " " becoming "%20" gives "a%20b".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The user's text as it may stand in an address: encoded, then spaces replaced.
std::string UserText(std::string_view text, std::string_view spaceReplacement) {
    // PercentEncodeForQuery keeps spaces, so each link can pick its own space form. A "+" the user
    // typed is already "%2B" and cannot be mistaken for a space. Example: "AB1 2CD" with "+" gives
    // "AB1+2CD".
    return ReplaceAll(PercentEncodeForQuery(text), " ", spaceReplacement);
}

// The first `count` characters of UTF-8 text (a character's continuation bytes stay with it).
std::string_view FirstCharacters(std::string_view text, int count) {
    // Bytes of the form 10xxxxxx stay with the byte before them, so "é" counts as one character.
    // Example: "AB12 3CD" with count 4 gives "AB12".
    std::size_t end = 0;
    for (int i = 0; i < count && end < text.size(); ++i) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

// Trims spaces and control characters from both ends.
std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// No spaces, control characters, backslashes or "@" (which would turn what comes before
// it into a user name and what follows into the host).
bool PlainAddressText(std::string_view text) {
    // Bytes from 0x80 up pass, so UTF-8 text is allowed.
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '@' || c == '\\') return false;
    return true;
}

bool UsableBaseAddress(std::string_view address) {
    const bool web = (address.size() > 7 && SameText(address.substr(0, 7), "http://")) ||
                     (address.size() > 8 && SameText(address.substr(0, 8), "https://"));
    return web && PlainAddressText(address);
}

// A fixed page follows the base address, so it may only add a path, a query or a
// fragment: it starts with "/", "?" or "#", and can neither change the scheme nor the host.
bool UsableFixedPage(std::string_view page) {
    if (page.empty()) return true;
    if (page.front() != '/' && page.front() != '?' && page.front() != '#') return false;
    if (page.starts_with("//") || page.find("://") != std::string_view::npos) return false;
    return PlainAddressText(page);
}

std::string CoordinateText(double value) { return FloatToFileText(value); }

}  // namespace

std::string WebLinkCaption(TWebLinkType type) {
    return ValidType(type) ? std::string(Captions[static_cast<std::size_t>(type)]) : std::string();
}

std::string WebLinkSettingKey(TWebLinkType type) {
    return ValidType(type) ? std::string(SettingKeys[static_cast<std::size_t>(type)]) : std::string();
}

std::string PercentEncodeForQuery(std::string_view text) {
    // Only letters, digits, "-", ".", "_", "~" and the space are kept. Every other byte, including
    // each byte of a multi-byte character, becomes "%" and two upper-case hex digits: "&" gives
    // "%26" and "é" gives "%C3%A9".
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == ' ';
        if (plain) {
            result += ch;
        } else {
            result += '%';
            result += Hex[c >> 4];
            result += Hex[c & 0x0F];
        }
    }
    return result;
}

// --- links -------------------------------------------------------------------

TWebLink::TWebLink(TZEBWebLinks* owner, TWebLinkType type)
    : Owner(owner), Caption(WebLinkCaption(type)), LinkType(type) {}

// A link without an owner has no base address, so it never produces an address.
std::string TWebLink::BaseAddress() const { return Owner ? Owner->BaseAddress(LinkType) : std::string(); }

std::string TSimpleWebLink::Template(const std::string& plain, const std::string& fullSearch) const {
    // A fixed-page link always takes the owner's page as its template. Other links take the
    // full-search template only when the owner asks for full search and that template is set.
    if (UsesFixedPage) return Owner ? Owner->FixedPage(LinkType) : std::string();
    if (Owner && Owner->FullSearch() && !fullSearch.empty()) return fullSearch;
    return plain;
}

std::string TSimpleWebLink::GetLinkAddress() const {
    const std::string base = BaseAddress();
    if (base.empty() || Owner == nullptr) return {};
    // A fixed page that was set but refused gives no address at all, rather than the bare base
    // address.
    if (UsesFixedPage && !Owner->FixedPageUsable(LinkType)) return {};
    const TZEBWebLinks& o = *Owner;
    // Values are tried in a fixed order: coordinates, then postcode, then town. The first one that
    // the link supports and the site has decides the address.
    if (SupportWorldCoord && o.HasValidWoorldCoord()) {
        std::string t = Template(ValueByWorldCoord, ValueByWorldCoordFullSrch);
        t = ReplaceAll(std::move(t), "$$LATT$$", CoordinateText(o.Latitude()));
        t = ReplaceAll(std::move(t), "$$LONG$$", CoordinateText(o.Longitude()));
        return base + t;
    }
    if (SupportPostalCode && !o.PostCode().empty()) {
        std::string_view postcode = o.PostCode();
        // With a width set, only the first characters are sent, then trimmed: width 3 turns "AB1
        // 2CD" into "AB1 " and then into "AB1".
        if (PostalCodeWidth > 0) postcode = TrimControls(FirstCharacters(postcode, PostalCodeWidth));
        return base + ReplaceAll(Template(ValueByPostalCode, ValueByPostalCodeFullSrch), "$$POSTAL$$",
                                 UserText(postcode, SpaceReplacement));
    }
    if (SupportTownName && !o.TownName().empty()) {
        std::string t = Template(ValueByTownName, ValueByTownNameFullSrch);
        // Every user text is encoded before it goes in, so none can hold a placeholder.
        t = ReplaceAll(std::move(t), "$$TOWN$$", UserText(o.TownName(), SpaceReplacement));
        if (SupportAddress) {
            t = ReplaceAll(std::move(t), "$$ADDRESS$$", UserText(o.Address(), SpaceReplacement));
            t = ReplaceAll(std::move(t), "$$POSTAL$$", UserText(o.PostCode(), SpaceReplacement));
        }
        return base + t;
    }
    return {};
}

std::string TGoogleMapsLink::GetLinkAddress() const {
    const std::string base = BaseAddress();
    if (base.empty() || Owner == nullptr) return {};
    const TZEBWebLinks& o = *Owner;
    std::string query;
    // Fixed pages and templates play no part here. Example: no coordinates, postcode "AB1 2CD" and
    // site name "Unit 3" give base + "/maps?q=AB1+2CD(Unit+3)".
    if (o.HasValidWoorldCoord())
        query = CoordinateText(o.Latitude()) + "," + CoordinateText(o.Longitude());
    else if (!o.PostCode().empty())
        query = UserText(o.PostCode(), "+");
    else if (!o.TownName().empty())
        query = UserText(o.TownName(), "+");
    if (query.empty()) return {};
    std::string label;
    // The label falls back from site name to town to postcode, whichever value made the query.
    if (!o.SiteName().empty())
        label = UserText(o.SiteName(), "+");
    else if (!o.TownName().empty())
        label = UserText(o.TownName(), "+");
    else
        label = UserText(o.PostCode(), "+");
    return base + "/maps?q=" + query + "(" + label + ")";
}

std::string TGVAMapLink::GetLinkAddress() const {
    const std::string base = BaseAddress();
    // With no fixed page set, the page counts as usable and the address is the base address alone.
    if (base.empty() || Owner == nullptr || !Owner->FixedPageUsable(LinkType)) return {};
    return base + Owner->FixedPage(LinkType);
}

// --- the component -----------------------------------------------------------

TZEBWebLinks::TZEBWebLinks() {
    // ClearValues sets latitude -91, so a new component has no valid coordinates.
    ClearValues();
    FFullSearch = true;
    FShowIncomplete = true;
    fOpener = [](const std::string& address) { OpenWithShell(address, "", ""); };

    // Adds a TSimpleWebLink owned by FLinks and returns a plain pointer, so the caller can set
    // flags the lambda does not take. The pointer stays valid because moving the unique_ptr does
    // not move the link.
    const auto simple = [this](TWebLinkType type, bool coords, bool postcode, bool town, std::string byPostcode,
                               std::string byTown, std::string byCoords, std::string space, int width) {
        auto link = std::make_unique<TSimpleWebLink>(this, type);
        link->SupportWorldCoord = coords;
        link->SupportPostalCode = postcode;
        link->SupportTownName = town;
        link->ValueByPostalCode = std::move(byPostcode);
        link->ValueByTownName = std::move(byTown);
        link->ValueByWorldCoord = std::move(byCoords);
        link->SpaceReplacement = std::move(space);
        link->PostalCodeWidth = width;
        auto* raw = link.get();
        FLinks.push_back(std::move(link));
        return raw;
    };

    // The order links are added here is the order PopulateMenu shows and FindLink searches.
    FLinks.push_back(std::make_unique<TGoogleMapsLink>(this, wlGoogleMaps));
    simple(wlVirtualEarth, true, true, true, "/default.aspx?v=2&style=r&where1=$$POSTAL$$",
           "/default.aspx?v=2&style=r&where1=$$TOWN$$", "/default.aspx?v=2&style=r&where1=$$LATT$$,$$LONG$$", "%20",
           8);
    const std::string retail = "/search/find_a_property?category_id=&tenure=&town_id=&town=";
    const std::string retailTail =
        "&agent_id=&size_min=from&size_max=to&metric=sq_ft&rent_min=from&rent_max=to&period=pa&submit=Find+A+Property";
    simple(wlCompletelyRetail, false, true, true, retail + "Town&postcode=$$POSTAL$$" + retailTail,
           retail + "$$TOWN$$&postcode=Postcode" + retailTail, "", "+", 4);
    simple(wlShopProperty, false, true, true, "/PropertySearch.aspx?Postcode=$$POSTAL$$",
           "/PropertySearch.aspx?Town=$$TOWN$$", "", "%20", 3);
    const std::string nova =
        "/property-search-results/default.aspx?page=1&propertytypes=&saletypes=1,2&status=0&sizefrom=1&sizeto=500000%2b"
        "&sizetype=2&location=";
    simple(wlNovaLoca, false, true, true, nova + "$$POSTAL$$&distance=20&map=false",
           nova + "$$TOWN$$&distance=20&map=false", "", "%20", 4);
    const std::string scottish = "/search.php?SEARCHED=1&SEARCH_TABLE=valuation_roll&SEARCH_TERM=";
    simple(wlScottishAssessors, false, true, true, scottish + "$$POSTAL$$&x=11&y=13#results",
           scottish + "$$TOWN$$&x=11&y=13#results", "", "+", 4);
    // These two take their template from the fixed page, so their placeholders come from the
    // settings; with no page set, the address is just the base address.
    simple(wlVOA, true, true, true, "", "", "", "+", 4)->UsesFixedPage = true;
    simple(wlTrafficCounts, true, true, true, "", "", "", "+", 4)->UsesFixedPage = true;
    // SupportPostalCode is off, so this link always goes by town and gives no address when the
    // town is empty; its town template also carries the address and the full postcode.
    auto* address = simple(wlGoogleAddress, false, false, true, "/#q=$$POSTAL$$", "/#q=$$ADDRESS$$ $$TOWN$$ $$POSTAL$$",
                           "", "+", 8);
    address->SupportAddress = true;
    FLinks.push_back(std::make_unique<TGVAMapLink>(this, wlGVA));
}

void TZEBWebLinks::ClearValues() {
    // HasValidWoorldCoord needs latitude within -90..90; -180 is a valid longitude, so the
    // latitude alone marks "no coordinates".
    FLatt = -91;
    FLong = -180;
    FSiteName.clear();
    FPostCode.clear();
    FTownName.clear();
}

void TZEBWebLinks::SetTownName(std::string_view value) {
    if (value == FTownName) return;
    FTownName = value;
    // A new non-empty town drops the coordinates, so links fall back to postcode or town instead
    // of the old place. Clearing the town, or setting the same town again, keeps them.
    if (!FTownName.empty()) {
        FLatt = -91;
        FLong = -180;
    }
}

bool TZEBWebLinks::HasValidWoorldCoord() const {
    return FLatt >= -90 && FLatt <= 90 && FLong >= -180 && FLong <= 180;
}

void TZEBWebLinks::SetBaseAddress(TWebLinkType type, std::string_view address) {
    std::string text(TrimControls(address));
    if (!text.empty() && text.back() == '/') text.pop_back();
    fBaseAddresses[type] = std::move(text);
}

std::string TZEBWebLinks::BaseAddress(TWebLinkType type) const {
    const auto it = fBaseAddresses.find(type);
    // An unset or refused address gives an empty string, and every GetLinkAddress then gives no
    // address.
    if (it == fBaseAddresses.end() || !UsableBaseAddress(it->second)) return {};
    return it->second;
}

void TZEBWebLinks::SetFixedPage(TWebLinkType type, std::string_view page) { fFixedPages[type] = TrimControls(page); }

bool TZEBWebLinks::FixedPageUsable(TWebLinkType type) const {
    const auto it = fFixedPages.find(type);
    // No entry counts as usable; FixedPage then returns an empty page.
    return it == fFixedPages.end() || UsableFixedPage(it->second);
}

std::string TZEBWebLinks::FixedPage(TWebLinkType type) const {
    const auto it = fFixedPages.find(type);
    return it == fFixedPages.end() || !UsableFixedPage(it->second) ? std::string() : it->second;
}

void TZEBWebLinks::LoadSettings(const TSettingsFile& settings) {
    // Each link reads two keys: its setting key for the base address and the same key plus "Page"
    // for the fixed page, such as "VOA" and "VOAPage". A missing key gives empty text, so that
    // link has no usable base address. Each call replaces the earlier values.
    for (const auto& link : FLinks) {
        const std::string key = WebLinkSettingKey(link->LinkType);
        SetBaseAddress(link->LinkType, settings.ReadString(WebLinksSection, key, ""));
        SetFixedPage(link->LinkType, settings.ReadString(WebLinksSection, key + "Page", ""));
    }
}

const TWebLink* TZEBWebLinks::FindLink(TWebLinkType type) const {
    // The first link of the type is returned, or nullptr when there is none.
    for (const auto& link : FLinks)
        if (link->LinkType == type) return link.get();
    return nullptr;
}

void TZEBWebLinks::PopulateMenu(std::vector<TWebLinkMenuItem>& menu, bool /*AIncCoordCopyToClipBrd*/) const {
    // The menu is rebuilt from nothing, one item per link, including links that currently give no
    // address.
    menu.clear();
    for (const auto& link : FLinks) menu.push_back({link->Caption, link.get()});
}

void TZEBWebLinks::VisitLink(const TWebLink& link) const {
    const std::string address = link.GetLinkAddress();
    // Nothing is opened when the link gives no address or no opener is held.
    if (!address.empty() && fOpener) fOpener(address);
}

}  // namespace quentiva
