#pragma once
// Links from a site's location to outside map and property services. Each service's
// base address (scheme and host) is a setting with no built-in value; a link whose
// base address is unset builds no address, and visiting it does nothing. The user's
// postcode, town, address and site name are percent-encoded before they enter an
// address, so nothing typed can add a parameter or change the page.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

class TSettingsFile;

enum TWebLinkType : int {
    wlUnknown, wlGoogleMaps, wlVirtualEarth, wlRatingLists, wlRatingLists2010, wlLandRegistry, wlShopProperty,
    wlNovaLoca, wlScottishAssessors, wlCompletelyRetail, wlVOA, wlTrafficCounts, wlGoogleAddress, wlGVA
};

// The menu caption of a link type (empty for wlUnknown).
std::string WebLinkCaption(TWebLinkType type);
// The key naming a link type's base address in the "WebLinks" settings section
// ("GoogleMaps", "VirtualEarth", ...); the fixed pages use the key + "Page".
std::string WebLinkSettingKey(TWebLinkType type);

// Percent-encodes every byte except ASCII letters, digits, "-", ".", "_", "~" and the
// space, which the caller replaces afterwards.
std::string PercentEncodeForQuery(std::string_view text);

class TZEBWebLinks;

class TWebLink {
public:
    TWebLink(TZEBWebLinks* owner, TWebLinkType type);
    virtual ~TWebLink() = default;
    TWebLink(const TWebLink&) = delete;
    TWebLink& operator=(const TWebLink&) = delete;

    // The link's address; empty when it cannot be built.
    virtual std::string GetLinkAddress() const = 0;

    TZEBWebLinks* Owner;
    std::string Caption;
    bool SupportWorldCoord = false;
    bool SupportPostalCode = false;
    bool SupportTownName = false;
    bool SupportAddress = false;
    TWebLinkType LinkType;

protected:
    // The owner's base address for this link's type; empty when unset or unusable.
    std::string BaseAddress() const;
};

// A link built from templates holding "$$POSTAL$$", "$$TOWN$$", "$$ADDRESS$$",
// "$$LATT$$" and "$$LONG$$", appended to the base address.
class TSimpleWebLink : public TWebLink {
public:
    using TWebLink::TWebLink;
    std::string GetLinkAddress() const override;

    std::string ValueByPostalCode;
    std::string ValueByWorldCoord;
    std::string ValueByTownName;
    std::string ValueByPostalCodeFullSrch;
    std::string ValueByWorldCoordFullSrch;
    std::string ValueByTownNameFullSrch;
    std::string SpaceReplacement;
    int PostalCodeWidth = 4;
    // When set, every template is the owner's fixed page setting for this link type.
    bool UsesFixedPage = false;

private:
    std::string Template(const std::string& plain, const std::string& fullSearch) const;
};

class TGoogleMapsLink : public TWebLink {
public:
    using TWebLink::TWebLink;
    std::string GetLinkAddress() const override;
};

// A fixed map page: the base address followed by the fixed page setting.
class TGVAMapLink : public TWebLink {
public:
    using TWebLink::TWebLink;
    std::string GetLinkAddress() const override;
};

struct TWebLinkMenuItem {
    std::string Caption;
    const TWebLink* Link = nullptr;
};

class TZEBWebLinks {
public:
    using TOpener = std::function<void(const std::string& address)>;

    TZEBWebLinks();
    TZEBWebLinks(const TZEBWebLinks&) = delete;
    TZEBWebLinks& operator=(const TZEBWebLinks&) = delete;

    // Latitude -91 and longitude -180 (no coordinates), empty site name, postcode and town.
    void ClearValues();

    const std::string& PostCode() const { return FPostCode; }
    void SetPostCode(std::string_view value) { FPostCode = value; }
    const std::string& Address() const { return fAddress; }
    void SetAddress(std::string_view value) { fAddress = value; }
    const std::string& TownName() const { return FTownName; }
    // A new, non-empty town invalidates the coordinates.
    void SetTownName(std::string_view value);
    const std::string& SiteName() const { return FSiteName; }
    void SetSiteName(std::string_view value) { FSiteName = value; }
    double Longitude() const { return FLong; }
    void SetLongitude(double value) { FLong = value; }
    double Latitude() const { return FLatt; }
    void SetLatitude(double value) { FLatt = value; }
    bool FullSearch() const { return FFullSearch; }
    void SetFullSearch(bool value) { FFullSearch = value; }
    bool ShowIncomplete() const { return FShowIncomplete; }
    void SetShowIncomplete(bool value) { FShowIncomplete = value; }

    // Latitude within -90..90 and longitude within -180..180, ends included.
    bool HasValidWoorldCoord() const;

    // Base addresses: "https://host" (a trailing "/" is dropped). Anything that is not
    // an http or https address without spaces or control characters counts as unset.
    void SetBaseAddress(TWebLinkType type, std::string_view address);
    std::string BaseAddress(TWebLinkType type) const;
    // The page that follows the base address for the fixed-page links (VOA, traffic
    // counts, map page).
    // A page may only add a path, a query or a fragment to the base address: it starts
    // with "/", "?" or "#" and holds no "@", "://", space, backslash or control
    // character. An unusable page counts as unset, and its link builds no address.
    void SetFixedPage(TWebLinkType type, std::string_view page);
    std::string FixedPage(TWebLinkType type) const;
    // False when a page is set for the type but is not usable.
    bool FixedPageUsable(TWebLinkType type) const;
    // Reads the base addresses and fixed pages from the "WebLinks" section.
    void LoadSettings(const TSettingsFile& settings);

    const std::vector<std::unique_ptr<TWebLink>>& Links() const { return FLinks; }
    // The first link of the type, or none.
    const TWebLink* FindLink(TWebLinkType type) const;

    // Empties the menu and adds one item per link in list order. The second argument
    // has no effect.
    void PopulateMenu(std::vector<TWebLinkMenuItem>& menu, bool AIncCoordCopyToClipBrd = false) const;
    // Builds the link's address and opens it; an empty address does nothing.
    void VisitLink(const TWebLink& link) const;
    // How addresses are opened (the desktop's opener unless replaced).
    void SetOpener(TOpener opener) { fOpener = std::move(opener); }

private:
    std::vector<std::unique_ptr<TWebLink>> FLinks;
    std::string FPostCode;
    bool FFullSearch = true;
    bool FShowIncomplete = true;
    std::string FTownName;
    double FLong = -180;
    double FLatt = -91;
    std::string FSiteName;
    std::string fAddress;
    std::map<TWebLinkType, std::string> fBaseAddresses;
    std::map<TWebLinkType, std::string> fFixedPages;
    TOpener fOpener;
};

}  // namespace quentiva
