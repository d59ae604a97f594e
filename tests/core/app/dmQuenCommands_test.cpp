/*
 * These tests cover TQuenManager's commands: selecting and which actions that enables, adding,
 * deleting and copying scheme objects, refreshing, starting a new development from a template or
 * recent file, saving as a template, and handing files to a mail program. Each test starts a
 * manager through the fixture with the default template: one unit, five cost groups, and a debt
 * loan and an equity loan counted as two loans. A TNotificationRecorder collects the manager's
 * notifications as "<name> before" or "<name> after" strings, and the fixture's Prompts answers
 * each dialog from queued answers and logs what was asked. The mail runner is swapped for a
 * lambda, so the argument list that would be run can be checked without sending anything. Free
 * functions ActionCaption and CleanTemplateName are checked on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuenManagerFixture.h"
#include "app/SettingsFile.h"
#include "app/dmQuen.h"
#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "foundation/QuentivaError.h"
#include "finance/QuenLoan.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::QuenManagerTest;
using testing::ReadWholeFile;
using testing::TNotificationRecorder;
using testing::WriteWholeFile;
using Events = std::vector<std::string>;

// This serialises an object through AddToFile. Equal line lists show that two objects hold the
// same stored values.
TLines LinesOf(const IQuenStorage& object) {
    TLines lines;
    object.AddToFile(lines);
    return lines;
}

// These helpers reach into the current manager's scheme, so they only work after Start and return
// objects of that manager alone.
class QuenCommandsTest : public QuenManagerTest {
public:
    // The default template's objects.
    TQuenUnit* Unit() { return &Manager().Scheme().UnitManager().GetUnit(0); }
    TQuenCostGroup* Group(int i) { return Manager().Scheme().CostGroupManager().GetCostGroup(i); }
    TQuenLoan* DebtLoan() { return Manager().Scheme().LoanManager().GetLoan(0); }
    TQuenLoan* Equity() { return Manager().Scheme().LoanManager().GetEquityLoan(); }

protected:
    // Selects quietly: the selection's own notifications are not what a test looks at.
    void Select(IQuenStorage* object, TNotificationRecorder& recorder) {
        // The events are cleared after the selection, so the expectations that follow see only the
        // notifications of the command under test.
        Manager().SetCurrentlyDisplayedObject(object);
        recorder.Events.clear();
    }
};

TEST(ActionCaptionTest, Captions) {
    const std::vector<std::pair<TQuenAction, std::string>> cases = {
        {TQuenAction::actNewDevelopment, "New Development"},
        {TQuenAction::actMakeCurrentDataDefault, "Save as Template..."},
        {TQuenAction::actCopyCurrentObject, "Copy Selected Item"},
        {TQuenAction::actShowMainForm, "Development Details"},
        {TQuenAction::actEmailFile, "Email Quentiva Data File..."},
        {TQuenAction::actSendFileToZEB, "Send File to ZEB..."},
        {TQuenAction::actShowTemplates, "actShowTemplates"},
    };
    // An action with no caption of its own falls back to its enum name, as actShowTemplates shows.
    for (const auto& [action, caption] : cases) EXPECT_EQ(ActionCaption(action), caption);
}

TEST(CleanTemplateNameTest, NamesCannotLeaveTheTemplatesFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Office", "Office"},
        {"  Retail Park ", "Retail Park"},
        {"../../etc/passwd", "etcpasswd"},
        {"a/b\\c", "abc"},
        {"....", ""},
        {".../x", ".x"},
        {"tab\there\nnl\x7F", "tabherenl"},
        {"/", ""},
        {"v1.2", "v1.2"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    // Separators, control characters and DEL are dropped and the name is trimmed. The cases also
    // show ".." pairs going, so "...." becomes empty and ".../x" keeps one dot as ".x", while
    // "v1.2" and UTF-8 bytes pass through.
    for (const auto& [typed, cleaned] : cases) EXPECT_EQ(CleanTemplateName(typed), cleaned) << typed;
}

// ---- selection and enabling -----------------------------------------------------

TEST_F(QuenCommandsTest, SelectionNotifiesAndSetsTheEnabling) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    struct TCase {
        const char* Name;
        IQuenStorage* Object;
        TQuenClassType Type;
        bool DeleteUnit, DeleteCostGroup, DeleteLoan, Copy, Delete;
    };
    // A cost enables Delete Cost Group, but not Copy or Delete. The equity loan enables Delete
    // Loan and Delete but not Copy, and the deletion test below shows that Delete then refuses it
    // with a message.
    const std::vector<TCase> cases = {
        {"nothing", nullptr, qnkNone, false, false, false, false, false},
        {"unit", Unit(), qnkUnit, true, false, false, true, true},
        {"cost group", Group(0), qnkCostGroup, false, true, false, true, true},
        {"cost", Group(0)->GetCost(0), qnkCost, false, true, false, false, false},
        {"debt loan", DebtLoan(), qnkLoan, false, false, true, true, true},
        {"equity loan", Equity(), qnkLoan, false, false, true, false, true},
        {"scheme", &m.Scheme(), qnkScheme, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        recorder.Events.clear();
        m.SetCurrentlyDisplayedObject(c.Object);
        // Every selection, including null, sends one SelectionChange before and after pair.
        EXPECT_EQ(recorder.Events, (Events{"SelectionChange before", "SelectionChange after"})) << c.Name;
        EXPECT_EQ(m.CurrentlyDisplayedObject(), c.Object);
        EXPECT_EQ(m.CurrentlyDisplayedType(), c.Type) << c.Name;
        EXPECT_EQ(m.IsActionEnabled(TQuenAction::actDeleteUnit), c.DeleteUnit) << c.Name;
        EXPECT_EQ(m.IsActionEnabled(TQuenAction::actDeleteCostGroup), c.DeleteCostGroup) << c.Name;
        EXPECT_EQ(m.IsActionEnabled(TQuenAction::actDeleteLoan), c.DeleteLoan) << c.Name;
        EXPECT_EQ(m.IsActionEnabled(TQuenAction::actCopyCurrentObject), c.Copy) << c.Name;
        EXPECT_EQ(m.IsActionEnabled(TQuenAction::actDeleteCurrentObject), c.Delete) << c.Name;
        // Add Unit and Save do not depend on the selection.
        EXPECT_TRUE(m.IsActionEnabled(TQuenAction::actAddUnit)) << c.Name;
        EXPECT_TRUE(m.IsActionEnabled(TQuenAction::actSaveScheme)) << c.Name;
    }
}

TEST_F(QuenCommandsTest, UpdateAndBroadcastSendsDataChangedOnly) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    m.UpdateAndBroadcast();
    m.SetImmediateCalculations(false);
    m.UpdateAndBroadcast();
    // Each call sends a single DataChanged after with no before, and turning off immediate
    // calculations does not suppress it.
    EXPECT_EQ(recorder.Events, (Events{"DataChanged after", "DataChanged after"}));
}

// ---- adding -------------------------------------------------------------------

TEST_F(QuenCommandsTest, AddingObjects) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);

    // Each add appends to the end of its list, sends only RefreshTreeView after, and makes the new
    // object the NewDisplayedObject. The counts go from one unit to two, from five groups to six,
    // and from two loans to three.
    m.actAddUnit();
    EXPECT_EQ(recorder.Events, Events{"RefreshTreeView after"});
    ASSERT_EQ(m.Scheme().UnitManager().NumberOfUnits(), 2);
    EXPECT_EQ(m.NewDisplayedObject(), &m.Scheme().UnitManager().GetUnit(1));
    EXPECT_EQ(m.Scheme().UnitManager().GetUnit(1).UnitNameDev(), "New Unit");

    recorder.Events.clear();
    m.actAddCostGroup();
    EXPECT_EQ(recorder.Events, Events{"RefreshTreeView after"});
    ASSERT_EQ(m.Scheme().CostGroupManager().NumberOfCostGroups(), 6);
    EXPECT_EQ(m.NewDisplayedObject(), Group(5));
    EXPECT_EQ(Group(5)->GroupName(), "New Cost Group");

    recorder.Events.clear();
    m.actAddLoan();
    EXPECT_EQ(recorder.Events, Events{"RefreshTreeView after"});
    ASSERT_EQ(m.Scheme().LoanManager().NumberOfLoans(), 3);
    const TQuenLoan* loan = m.Scheme().LoanManager().GetLoan(2);
    EXPECT_EQ(m.NewDisplayedObject(), loan);
    EXPECT_EQ(loan->LenderName(), "New Loan");
    // A new loan starts at a 5% interest rate and is never the equity loan.
    EXPECT_EQ(loan->InterestRate(), 0.05);
    EXPECT_FALSE(loan->EquityLoan());
}

TEST_F(QuenCommandsTest, AddCostGoesToTheSelectedGroupOrTheGroupOfTheSelectedCost) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    struct TCase {
        const char* Name;
        IQuenStorage* Selection;
        TQuenCostGroup* Group;  // where the cost goes; none: nothing happens
    };
    // A selected cost sends the new cost to the group that owns it. A unit or no selection changes
    // nothing and sends no notification.
    const std::vector<TCase> cases = {
        {"group", Group(2), Group(2)},
        {"cost", Group(1)->GetCost(1), Group(1)},
        {"unit", Unit(), nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Select(c.Selection, recorder);
        std::vector<int> before;
        for (int i = 0; i < m.Scheme().CostGroupManager().NumberOfCostGroups(); ++i)
            before.push_back(Group(i)->NumberOfCosts());
        m.actAddCost();
        for (int i = 0; i < m.Scheme().CostGroupManager().NumberOfCostGroups(); ++i)
            EXPECT_EQ(Group(i)->NumberOfCosts(), before[static_cast<std::size_t>(i)] + (Group(i) == c.Group ? 1 : 0))
                << c.Name << " group " << i;
        if (c.Group) {
            // The new cost is the last one in its group.
            const TQuenCost* added = c.Group->GetCost(c.Group->NumberOfCosts() - 1);
            EXPECT_EQ(added->CostName(), "New Cost") << c.Name;
            EXPECT_EQ(added->Basis(), btBuildCosts) << c.Name;
            EXPECT_EQ(recorder.Events, Events{"RefreshCostList after"}) << c.Name;
        } else {
            EXPECT_TRUE(recorder.Events.empty()) << c.Name;
        }
    }
}

// ---- deleting -----------------------------------------------------------------

TEST_F(QuenCommandsTest, DeleteAsksAndRunsTheMatchingDelete) {
    struct TCase {
        const char* Name;
        // The selection is a function rather than a pointer because every case calls Start again,
        // and the objects of the previous manager no longer exist.
        std::function<IQuenStorage*(QuenCommandsTest&)> Selection;
        int Units, Groups, Loans;  // counts after a Yes
    };
    const std::vector<TCase> cases = {
        {"unit", [](QuenCommandsTest& t) -> IQuenStorage* { return t.Unit(); }, 0, 5, 2},
        {"cost group", [](QuenCommandsTest& t) -> IQuenStorage* { return t.Group(1); }, 1, 4, 2},
        {"debt loan", [](QuenCommandsTest& t) -> IQuenStorage* { return t.DebtLoan(); }, 1, 5, 1},
    };
    for (const auto& c : cases) {
        TQuenManager& m = Start();
        TNotificationRecorder recorder(m);
        IQuenStorage* selected = c.Selection(*this);
        Select(selected, recorder);

        // Cancel leaves the selection and the scheme untouched; the log shows the question and its
        // Yes/Cancel buttons.
        Prompts.QueueAnswer(TPromptAnswer::paCancel);
        m.actDeleteCurrentObject();
        EXPECT_EQ(Prompts.Log().back().Text, "Delete current selection?") << c.Name;
        EXPECT_EQ(Prompts.Log().back().Detail, Events{"Yes/Cancel"}) << c.Name;
        EXPECT_TRUE(recorder.Events.empty()) << c.Name;
        EXPECT_EQ(m.CurrentlyDisplayedObject(), selected);

        Prompts.QueueAnswer(TPromptAnswer::paYes);
        m.actDeleteCurrentObject();
        // The deleted object is announced before it goes, and only then do the tree refresh and
        // the data change follow.
        EXPECT_EQ(recorder.Events, (Events{"ObjectHasBeenDeleted before", "RefreshTreeView after", "DataChanged after"}))
            << c.Name;
        EXPECT_EQ(m.Scheme().UnitManager().NumberOfUnits(), c.Units) << c.Name;
        EXPECT_EQ(m.Scheme().CostGroupManager().NumberOfCostGroups(), c.Groups) << c.Name;
        EXPECT_EQ(m.Scheme().LoanManager().NumberOfLoans(), c.Loans) << c.Name;
        // Nothing keeps pointing at the freed object.
        EXPECT_EQ(m.CurrentlyDisplayedObject(), nullptr) << c.Name;
        EXPECT_FALSE(m.IsActionEnabled(TQuenAction::actDeleteCurrentObject)) << c.Name;
        // The log is cleared and the manager stopped, so the next case starts with a fresh
        // template and an empty log.
        Prompts.ClearLog();
        Stop();
    }
}

TEST_F(QuenCommandsTest, DeleteRefusesTheEquityLoanAndIgnoresWhatItCannotDelete) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);

    // With nothing selected, Delete asks nothing.
    m.actDeleteCurrentObject();  // nothing selected
    EXPECT_TRUE(Prompts.Log().empty());

    Select(Equity(), recorder);
    m.actDeleteCurrentObject();
    // The equity loan gets a single inform message and no Yes/Cancel question, and actDeleteLoan
    // leaves the loan count at two as well.
    ASSERT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(Prompts.Log()[0].Kind, TPromptKind::pkInform);
    EXPECT_EQ(Prompts.Log()[0].Text, "Cannot delete the Equity Loan");
    m.actDeleteLoan();
    EXPECT_EQ(m.Scheme().LoanManager().NumberOfLoans(), 2);
    EXPECT_TRUE(recorder.Events.empty());

    // A cost is not something "Delete" removes.
    Select(Group(0)->GetCost(0), recorder);
    m.actDeleteCurrentObject();
    // The log still holds one entry, so selecting a cost and pressing Delete asks nothing and the
    // group keeps its five costs.
    EXPECT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(Group(0)->NumberOfCosts(), 5);

    // The specific deletes do nothing for a selection of another kind.
    Select(Unit(), recorder);
    m.actDeleteCostGroup();
    m.actDeleteLoan();
    Select(DebtLoan(), recorder);
    m.actDeleteUnit();
    EXPECT_TRUE(recorder.Events.empty());
    EXPECT_EQ(m.Scheme().UnitManager().NumberOfUnits(), 1);
    EXPECT_EQ(m.Scheme().CostGroupManager().NumberOfCostGroups(), 5);
}

TEST_F(QuenCommandsTest, DeleteCostGroupWithACostSelectedRemovesTheWholeGroup) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    const std::string firstName = Group(0)->GroupName();
    // Selecting a cost makes Delete Cost Group remove the whole group that owns it. The remaining
    // groups move down, group 0 stays first, and the selection is cleared.
    Select(Group(1)->GetCost(2), recorder);
    const std::string doomed = Group(1)->GroupName();
    m.actDeleteCostGroup();
    EXPECT_EQ(recorder.Events, (Events{"ObjectHasBeenDeleted before", "RefreshTreeView after", "DataChanged after"}));
    ASSERT_EQ(m.Scheme().CostGroupManager().NumberOfCostGroups(), 4);
    EXPECT_EQ(Group(0)->GroupName(), firstName);
    for (int i = 0; i < 4; ++i) EXPECT_NE(Group(i)->GroupName(), doomed);
    EXPECT_EQ(m.CurrentlyDisplayedObject(), nullptr);
}

// ---- copying, refreshing, details ---------------------------------------------

TEST_F(QuenCommandsTest, CopySelectedItemAddsAnEqualObjectWithoutCalculating) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    Unit()->SetBuildRate(125);
    Select(Unit(), recorder);
    m.actCopyCurrentObject();
    // A copy sends only RefreshTreeView after, with no DataChanged, and its serialised lines match
    // those of the source.
    EXPECT_EQ(recorder.Events, Events{"RefreshTreeView after"});
    ASSERT_EQ(m.Scheme().UnitManager().NumberOfUnits(), 2);
    const TQuenUnit& copy = m.Scheme().UnitManager().GetUnit(1);
    EXPECT_EQ(m.NewDisplayedObject(), &copy);
    EXPECT_EQ(LinesOf(copy), LinesOf(*Unit()));
    EXPECT_EQ(copy.BuildRate(), 125);

    Select(DebtLoan(), recorder);
    m.actCopyCurrentObject();
    ASSERT_EQ(m.Scheme().LoanManager().NumberOfLoans(), 3);
    EXPECT_EQ(m.NewDisplayedObject(), m.Scheme().LoanManager().GetLoan(2));

    Select(Group(4), recorder);
    m.actCopyCurrentObject();
    ASSERT_EQ(m.Scheme().CostGroupManager().NumberOfCostGroups(), 6);
    EXPECT_EQ(LinesOf(*Group(5)), LinesOf(*Group(4)));

    // Not for the equity loan, nor for a cost.
    recorder.Events.clear();
    // Copying the equity loan or a cost does nothing: no notification is sent and no count
    // changes.
    for (IQuenStorage* object : {static_cast<IQuenStorage*>(Equity()), static_cast<IQuenStorage*>(Group(0)->GetCost(0))}) {
        Select(object, recorder);
        m.actCopyCurrentObject();
    }
    EXPECT_TRUE(recorder.Events.empty());
    EXPECT_EQ(m.Scheme().LoanManager().NumberOfLoans(), 3);
    EXPECT_EQ(Group(0)->NumberOfCosts(), 5);
}

TEST_F(QuenCommandsTest, RefreshAndDevelopmentDetailsNotify) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    m.actRefreshCalculations();
    // A refresh sends only an after notification, while Development Details sends a before and
    // after pair.
    EXPECT_EQ(recorder.Events, Events{"RefreshCalculations after"});
    recorder.Events.clear();
    m.actShowMainForm();
    EXPECT_EQ(recorder.Events, (Events{"ShowMainForm before", "ShowMainForm after"}));
}

// ---- new development and templates --------------------------------------------

TEST_F(QuenCommandsTest, NewDevelopmentAsksThenLoadsTheDefaultTemplate) {
    TQuenManager& m = Start();
    // Saving to Mine.qvd first gives the manager a file, so the edits that follow make a save
    // needed. actNewDevelopment then asks about saving first and about clearing second.
    Prompts.QueueFile(Home() + "Mine.qvd");
    m.actSaveScheme();
    m.Scheme().SetSchemeName("Edited");
    m.Scheme().SetDeferInMonths(3);
    m.actAddUnit();
    TNotificationRecorder recorder(m);

    // Cancel at the save question: nothing happens.
    Prompts.QueueAnswer(TPromptAnswer::paCancel);
    m.actNewDevelopment();
    EXPECT_EQ(m.Scheme().SchemeName(), "Edited");

    // No to saving, No to clearing: nothing happens.
    Prompts.QueueAnswer(TPromptAnswer::paNo);
    Prompts.QueueAnswer(TPromptAnswer::paNo);
    m.actNewDevelopment();
    EXPECT_EQ(Prompts.Log().back().Text, "Clear existing development and start new one?");
    EXPECT_EQ(m.Scheme().SchemeName(), "Edited");
    EXPECT_TRUE(recorder.Events.empty());

    Prompts.QueueAnswer(TPromptAnswer::paNo);
    Prompts.QueueAnswer(TPromptAnswer::paYes);
    // An empty choice loads the default template.
    Prompts.QueueTemplateChoice({});  // the chooser closed without a choice
    // Moving the fake clock on 120 seconds makes the StartDate and LastSave equal to Clock show
    // that both were set at this moment, not at Start.
    AdvanceSeconds(120);
    m.actNewDevelopment();
    EXPECT_EQ(recorder.Events, (Events{"NewDevelopmentOrFile before", "NewDevelopmentOrFile after"}));
    EXPECT_EQ(m.Scheme().SchemeName(), "New Development");
    EXPECT_EQ(m.Scheme().UnitManager().NumberOfUnits(), 1);
    EXPECT_EQ(m.Scheme().StartDate(), Clock);
    EXPECT_EQ(m.CurrentFileName(), "");
    EXPECT_EQ(m.LastSave(), Clock);
    // The template has no deferral line: a new development starts without one, whatever
    // the scheme open before had.
    EXPECT_EQ(m.Scheme().DeferInMonths(), 0);
    EXPECT_FALSE(m.IsSaveNeeded());
    EXPECT_TRUE(Prompts.AllAnswersUsed());
    const auto& chooser = Prompts.Log().back();
    EXPECT_EQ(chooser.Kind, TPromptKind::pkTemplate);
    // The chooser is given the templates folder and the name of the default template.
    EXPECT_EQ(chooser.Detail, (Events{Templates(), "DefaultTemplate_UK_VAT_20.qvt"}));
}

TEST_F(QuenCommandsTest, NewDevelopmentFromAChosenTemplateOrRecentFile) {
    WriteScheme(Templates() + "office.qvt", [](TQuenScheme& s) { s.SetSchemeName("Office"); });
    WriteScheme(Templates() + "Basic.qvt", [](TQuenScheme& s) { s.SetSchemeName("Basic"); });
    WriteScheme(Home() + "Recent.qvd", [](TQuenScheme& s) { s.SetSchemeName("Recent"); });
    WriteWholeFile(Templates() + "notes.txt", "not a template");
    TQuenManager& m = Start();
    const TTemplateChooserContent content = m.TemplateChooserContent();
    // notes.txt is left out, since only .qvt files are listed. In the resulting order, Basic, the
    // default template, then office, index 2 is office.qvt.
    EXPECT_EQ(content.TemplateFileNames, (Events{"Basic.qvt", "DefaultTemplate_UK_VAT_20.qvt", "office.qvt"}));
    ASSERT_TRUE(m.LoadFile(Home() + "Recent.qvd", true));

    Prompts.QueueAnswer(TPromptAnswer::paYes);  // clear
    Prompts.QueueTemplateChoice({TTemplateChoice::TKind::tcTemplate, 2});
    m.actNewDevelopment();
    EXPECT_EQ(m.Scheme().SchemeName(), "Office");
    EXPECT_EQ(m.CurrentFileName(), Templates() + "office.qvt");
    // Loading a template makes it the current file and the first recent file.
    EXPECT_EQ(m.GetRecentFileNameByIndex(0), Templates() + "office.qvt");
    EXPECT_FALSE(m.IsSaveNeeded());

    Prompts.QueueAnswer(TPromptAnswer::paYes);
    // After office.qvt was loaded, the recent list holds office.qvt and then Recent.qvd, so index
    // 1 is Recent.qvd.
    Prompts.QueueTemplateChoice({TTemplateChoice::TKind::tcRecentFile, 1});
    m.actNewDevelopment();
    EXPECT_EQ(m.Scheme().SchemeName(), "Recent");
    EXPECT_EQ(m.CurrentFileName(), Home() + "Recent.qvd");
    EXPECT_TRUE(Prompts.AllAnswersUsed());
}

TEST_F(QuenCommandsTest, SaveAsTemplate) {
    struct TCase {
        const char* Name;
        std::optional<std::string> Typed;
        std::string File;  // the template written; empty: none
    };
    // The suggestion left unchanged, an empty name, a cancel, or a name that cleans down to
    // nothing writes no file and asks nothing further. A usable name writes its cleaned form plus
    // .qvt, such as "escapex.qvt", and shows a flash message.
    const std::vector<TCase> cases = {
        {"suggestion unchanged", std::string("New Template"), ""},
        {"empty", std::string(""), ""},
        {"cancelled", std::nullopt, ""},
        {"named", std::string("Retail Park"), "Retail Park.qvt"},
        {"path typed", std::string("../../escape/x"), "escapex.qvt"},
        {"only separators", std::string("/\\/"), ""},
    };
    for (const auto& c : cases) {
        TQuenManager& m = Start();
        m.Scheme().SetSchemeName("Template source");
        const auto before = AllFiles();
        Prompts.QueueText(c.Typed);
        m.actMakeCurrentDataDefault();
        const auto& ask = Prompts.Log().front();
        EXPECT_EQ(ask.Detail, (Events{"Enter a name for your template", "New Template"})) << c.Name;
        auto after = AllFiles();
        if (c.File.empty()) {
            EXPECT_EQ(after, before) << c.Name;
            EXPECT_EQ(Prompts.Log().size(), 1u) << c.Name;
        } else {
            EXPECT_EQ(after.size(), before.size() + 1) << c.Name;
            ASSERT_TRUE(fs::exists(Templates() + c.File)) << c.Name;
            EXPECT_NE(ReadWholeFile(Templates() + c.File).find("SchemeName=Template source"), std::string::npos);
            EXPECT_EQ(Prompts.Log().back().Kind, TPromptKind::pkFlash);
            EXPECT_EQ(Prompts.Log().back().Text, "Saved as a template");
            // The written template is removed so that the next case's AllFiles baseline matches
            // this one.
            fs::remove(Templates() + c.File);
        }
        Prompts.ClearLog();
        Stop();
    }
}

// ---- e-mail -------------------------------------------------------------------

TEST_F(QuenCommandsTest, EmailingANeverSavedSchemeSavesItWithoutOverwriting) {
    TQuenManager& m = Start();
    std::vector<Events> runs;
    // The runner returns 0 for success and records each argument list instead of starting a mail
    // program.
    m.SetMailRunner([&](const Events& argv) {
        runs.push_back(argv);
        return 0;
    });
    WriteWholeFile(Home() + "Appraisal.qvd", "someone else's file");
    m.actEmailFile();
    // A scheme that was never saved gets the name Appraisal.qvd, but since that file exists it is
    // saved as "Appraisal (2).qvd" and the other file keeps its content.
    const std::string saved = Home() + "Appraisal (2).qvd";
    EXPECT_EQ(m.CurrentFileName(), saved);
    EXPECT_EQ(ReadWholeFile(Home() + "Appraisal.qvd"), "someone else's file");
    EXPECT_NE(ReadWholeFile(saved).find("[*SCHEME]"), std::string::npos);
    ASSERT_EQ(runs.size(), 1u);
    // Handed over as a copy under a plain name in the scratch folder.
    const std::string copy = Home() + "Temp/Appraisal _2_.qvd";
    EXPECT_EQ(runs[0], (Events{"xdg-email", "--utf8", "--attach", copy}));
    EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(saved));
    // From then on the saved file is the current file.
    m.actEmailFile();
    // The second e-mail attaches the same current file and saves no third copy.
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_FALSE(fs::exists(Home() + "Appraisal (3).qvd"));

    // A current file that has gone cannot be attached.
    fs::remove(saved);
    // When the current file is missing, this throws before the runner is called, so the count of
    // runs stays at two.
    EXPECT_THROW(m.actEmailFile(), EQuentivaError);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(QuenCommandsTest, SendFileToSupportUsesTheConfiguredRecipients) {
    WriteWholeFile(Config() + "quentiva.ini", "[Support]\nRecipients=help@zeb.test; second@zeb.test\n");
    TQuenManager& m = Start();
    Events seen;
    m.SetMailRunner([&](const Events& argv) {
        seen = argv;
        return 0;
    });
    m.actSendFileToZEB();
    EXPECT_EQ(m.CurrentFileName(), Home() + "zebcopy.qvd");
    // The recipients, split at "; ", each become a --to pair after the attachment, and a scheme
    // never saved is first written as zebcopy.qvd in the home folder.
    EXPECT_EQ(seen, (Events{"xdg-email", "--utf8", "--attach", Home() + "Temp/zebcopy.qvd", "--to", "help@zeb.test",
                            "--to", "second@zeb.test"}));

    // A mail program that fails is reported.
    m.SetMailRunner([](const Events&) { return 1; });
    // A runner returning a non-zero status makes the command throw.
    EXPECT_THROW(m.actSendFileToZEB(), EQuentivaError);
}

TEST_F(QuenCommandsTest, SendFileToSupportRefusesOptionLikeRecipientsBeforeSaving) {
    WriteWholeFile(Config() + "quentiva.ini", "[Support]\nRecipients=--attach=/etc/passwd\n");
    TQuenManager& m = Start();
    bool ran = false;
    m.SetMailRunner([&](const Events&) {
        ran = true;
        return 0;
    });
    // A recipient that starts with "--" is refused before anything happens: nothing runs, no
    // zebcopy.qvd is written, and no current file name is set.
    EXPECT_THROW(m.actSendFileToZEB(), EQuentivaError);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(fs::exists(Home() + "zebcopy.qvd"));
    EXPECT_EQ(m.CurrentFileName(), "");
}

TEST_F(QuenCommandsTest, SendFileToSupportWithoutRecipientsLeavesThemToTheUser) {
    TQuenManager& m = Start();
    Events seen;
    m.SetMailRunner([&](const Events& argv) {
        seen = argv;
        return 0;
    });
    Prompts.QueueFile(Home() + "Kept.qvd");
    m.actSaveScheme();
    m.actSendFileToZEB();
    // Without configured recipients there is no --to. A scheme already saved is attached from its
    // own copy, Temp/Kept.qvd, and no zebcopy.qvd is written.
    EXPECT_EQ(seen, (Events{"xdg-email", "--utf8", "--attach", Home() + "Temp/Kept.qvd"}));
    EXPECT_FALSE(fs::exists(Home() + "zebcopy.qvd"));
}

}  // namespace
}  // namespace quentiva
