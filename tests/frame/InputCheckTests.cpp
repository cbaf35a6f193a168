// The shared input-dialog check on a dialog declared with the builder: a bad entry shows "PLEASE RE-EDIT" with
// its numbered message, puts the focus on the field, keeps the dialog open and stores nothing; the checks run
// in their order and stop at the first failure; a good entry stores every value.
#include <limits>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "shell/InputCheck.h"
#include "platform/FormBuilder.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

// Stand-ins for the tables a dialog stores into.
double StoredEnergy = -1;
int StoredSteps = -1;
bool StoredRamp = false;
int StoredChoice = -1;

class TCheckedDlg : public TForm {
public:
    TEdit *Edit1, *Edit2;
    TCheckBox* CheckBox1;
    TRadioGroup* RadioGroup1;
    TButton *OKBtn, *CancelBtn;

    explicit TCheckedDlg(TComponent* owner) : TForm(owner) {
        TFormBuilder b(*this, "CheckedDlg", "ENTRY", 300, 200);
        Edit1 = b.Edit("Edit1", {10, 10, 120, 22});
        Edit2 = b.Edit("Edit2", {10, 40, 120, 22});
        CheckBox1 = b.CheckBox("CheckBox1", "Ramp", {10, 70, 120, 22});
        RadioGroup1 = b.RadioGroup("RadioGroup1", "Plane", {150, 10, 140, 80}, {"x", "z"});
        OKBtn = b.Button("OKBtn", "OK", {120, 160, 75, 25}, mrOk).Default().OnClick(this, &TCheckedDlg::OnClick_OK);
        CancelBtn = b.Button("CancelBtn", "Cancel", {210, 160, 75, 25}, mrCancel).Cancel();
    }
    // Energy: an expression, not negative; steps: a whole number from 1 to 1000; a plane must be chosen.
    void OnClick_OK(TObject*) {
        TInputCheck in(*this);
        in.Expression(Edit1).NotNegative().Into(StoredEnergy);
        in.Integer(Edit2).InRange(1, 1000, CodeOutOfRange).Into(StoredSteps);
        in.Flag(CheckBox1).Into(StoredRamp);
        const int plane = in.Choice(RadioGroup1, "Please check your choice of plane.");
        if (!in.Commit()) return;
        StoredChoice = plane;
    }
};

// One plain real field, stored when it reads.
class TRealDlg : public TForm {
public:
    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;

    explicit TRealDlg(TComponent* owner) : TForm(owner) {
        TFormBuilder b(*this, "RealDlg", "ENTRY", 300, 200);
        Edit1 = b.Edit("Edit1", {10, 10, 120, 22});
        OKBtn = b.Button("OKBtn", "OK", {120, 160, 75, 25}, mrOk).Default().OnClick(this, &TRealDlg::OnClick_OK);
        CancelBtn = b.Button("CancelBtn", "Cancel", {210, 160, 75, 25}, mrCancel).Cancel();
    }
    void OnClick_OK(TObject*) {
        TInputCheck in(*this);
        in.Real(Edit1).Into(StoredEnergy);
        in.Commit();
    }
};

// Fields laid out as the program's dialogs lay them: a label and a unit on the line before the field, two fields
// on one line, a label above, a choice above, a box's caption, one with nothing to name it, one after a choice and
// one below the option chosen of two.
class TLabelledDlg : public TForm {
public:
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9;
    TRadioGroup *RadioGroup1, *RadioGroup2;
    TGroupBox* GroupBox1;
    TButton* OKBtn;
    TEdit* Checked = nullptr;
    int Reading = 0;  // how OK reads the field checked: 0 an expression, 1 a plain real, 2 a whole number

    explicit TLabelledDlg(TComponent* owner) : TForm(owner) {
        TFormBuilder b(*this, "LabelledDlg", "ENTRY", 600, 400);
        b.Label("Label1", "Horizontal emittance, Ex", {10, 12, 180, 18});
        b.Label("Label2", "[pi mm mrad] =", {200, 12, 100, 18});
        Edit1 = b.Edit("Edit1", {310, 10, 100, 22});
        b.Label("Label3", "x [m] =", {10, 42, 60, 18});
        Edit2 = b.Edit("Edit2", {80, 40, 100, 22});
        b.Label("Label4", "z [m] :", {200, 42, 60, 18});
        Edit3 = b.Edit("Edit3", {270, 40, 100, 22});
        b.Label("Label5", "Pole width [m]", {10, 72, 160, 18});
        Edit4 = b.Edit("Edit4", {10, 94, 100, 22});
        RadioGroup1 = b.RadioGroup("RadioGroup1", "", {10, 130, 220, 60}, {"Kinetic energy [GeV/n]", "Momentum"}, 0);
        Edit5 = b.Edit("Edit5", {10, 196, 220, 22});
        GroupBox1 = b.GroupBox("GroupBox1", "Seed dp/p :", {300, 130, 200, 80});
        Edit6 = b.Inside(GroupBox1).Edit("Edit6", {10, 30, 100, 22});
        Edit7 = b.Edit("Edit7", {300, 300, 100, 22});
        RadioGroup2 = b.RadioGroup("RadioGroup2", "Enter", {10, 230, 160, 60}, {"Energy [GeV/n]", "Momentum"}, 1);
        Edit8 = b.Edit("Edit8", {180, 250, 100, 22});
        b.RadioButton("RadioButton1", "Global value", {450, 260, 140, 22});
        b.RadioButton("RadioButton2", "Local value [index below]", {450, 290, 140, 22}, true);
        Edit9 = b.Edit("Edit9", {450, 320, 100, 22});
        OKBtn = b.Button("OKBtn", "OK", {120, 360, 75, 25}, mrOk).Default().OnClick(this, &TLabelledDlg::OnClick_OK);
    }
    void OnClick_OK(TObject*) {
        TInputCheck in(*this);
        if (Reading == 0) in.Expression(Checked);
        else if (Reading == 1) in.Real(Checked);
        else in.Integer(Checked);
        in.Commit();
    }
};

class InputCheckTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        StoredEnergy = -1;
        StoredSteps = -1;
        StoredRamp = false;
        StoredChoice = -1;
        session_ = std::make_unique<testing::Session>();
    }
    void TearDown() override { session_.reset(); }
    std::unique_ptr<testing::Session> session_;
};

// A text the evaluator cannot read is reported in one box under the dialog's caption: the dialog's own message,
// the evaluator's reason and the name of the field as the dialog shows it.
TEST_F(InputCheckTest, AnUnreadableExpressionNamesItsField) {
    struct Case {
        TEdit* TLabelledDlg::*Field;
        const char* Name;  // "" for a field that nothing names
    };
    const Case cases[] = {
        {&TLabelledDlg::Edit1, "Horizontal emittance, Ex [pi mm mrad]"},
        {&TLabelledDlg::Edit2, "x [m]"},
        {&TLabelledDlg::Edit3, "z [m]"},
        {&TLabelledDlg::Edit4, "Pole width [m]"},
        {&TLabelledDlg::Edit5, "Kinetic energy [GeV/n]"},
        {&TLabelledDlg::Edit6, "Seed dp/p"},
        {&TLabelledDlg::Edit7, ""},
        {&TLabelledDlg::Edit8, "Momentum"},
        {&TLabelledDlg::Edit9, "Local value [index below]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        session_->ClearMessages();
        auto d = MakeForm<TLabelledDlg>(nullptr);
        d->Checked = (*d).*c.Field;
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TLabelledDlg>([](TLabelledDlg& f) {
            testing::TypeText(*f.Checked, "2*BETA");
            testing::Click(*f.OKBtn);
            EXPECT_EQ(f.ActiveControl(), f.Checked);
            f.SetModalResult(mrCancel);
        });
        d->ShowModal();
        const auto& shown = session_->Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(shown[0].Text, ErrorCodeText(1004) + "\r\nError. Unrecognised tokens in string." +
                                     (*c.Name ? std::string("\r\nField: ") + c.Name : std::string()));
        EXPECT_EQ(FieldCaption(*d->Checked), c.Name);
    }
}

// A text that is not the plain number a field takes ("nan", "abc", a whole number's "1.5") brings one box under the
// dialog's caption: the field's message and the name the dialog gives the field, as for an expression.
TEST_F(InputCheckTest, AnUnreadablePlainNumberNamesItsField) {
    struct Case {
        TEdit* TLabelledDlg::*Field;
        int Reading;  // 1 a plain real, 2 a whole number
        const char* Text;
        const char* Name;  // "" for a field that nothing names
    };
    const Case cases[] = {
        {&TLabelledDlg::Edit1, 1, "nan", "Horizontal emittance, Ex [pi mm mrad]"},
        {&TLabelledDlg::Edit3, 1, "abc", "z [m]"},
        {&TLabelledDlg::Edit6, 1, "1e", "Seed dp/p"},
        {&TLabelledDlg::Edit7, 1, "abc", ""},
        {&TLabelledDlg::Edit5, 2, "1.5", "Kinetic energy [GeV/n]"},
        {&TLabelledDlg::Edit9, 2, "x", "Local value [index below]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " " + c.Name);
        session_->ClearMessages();
        auto d = MakeForm<TLabelledDlg>(nullptr);
        d->Checked = (*d).*c.Field;
        d->Reading = c.Reading;
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TLabelledDlg>([&](TLabelledDlg& f) {
            testing::TypeText(*f.Checked, c.Text);
            testing::Click(*f.OKBtn);
            EXPECT_EQ(f.ActiveControl(), f.Checked);
            EXPECT_EQ(f.ModalResult(), mrNone);
            f.SetModalResult(mrCancel);
        });
        d->ShowModal();
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(session_->Messages()[0].Text, ErrorCodeText(c.Reading == 1 ? CodeBadValue : CodeBadInteger) +
                                                    (*c.Name ? std::string("\r\nField: ") + c.Name : std::string()));
    }
}

TEST_F(InputCheckTest, ABadEntryIsShownFocusedKeptOpenAndNothingIsStored) {
    struct Case {
        const char* What;
        const char* Energy;
        const char* Steps;
        int Plane;
        std::vector<std::string> Texts;  // every message shown, in order ("" for the evaluator's own)
        int Focus;                       // 1 Edit1, 2 Edit2, 3 the first radio button of the group
    };
    const Case cases[] = {
        {"not a value", "2*", "10", 0, {ErrorCodeText(1004) + "\r\nSyntax error."}, 1},  // with the evaluator's reason
        {"negative", "1-3", "10", 0, {ErrorCodeText(1006)}, 1},
        {"not an integer", "0.5", "1.5", 0, {ErrorCodeText(1002)}, 2},
        {"out of range", "0.5", "1001", 0, {ErrorCodeText(1003)}, 2},
        {"no plane", "0.5", "10", -1, {"Please check your choice of plane."}, 3},
        {"first failure only", "-1", "x", -1, {ErrorCodeText(1006)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        session_->ClearMessages();
        auto d = MakeForm<TCheckedDlg>(nullptr);
        bool focusRight = false;
        int resultAfterOk = -1;
        for (std::size_t k = 0; k < c.Texts.size(); ++k) session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TCheckedDlg>([&](TCheckedDlg& f) {
            testing::TypeText(*f.Edit1, c.Energy);
            testing::TypeText(*f.Edit2, c.Steps);
            f.CheckBox1->SetChecked(true);
            f.RadioGroup1->SetItemIndex(c.Plane);
            testing::Click(*f.OKBtn);
            resultAfterOk = f.ModalResult();
            TWinControl* expected = c.Focus == 1   ? static_cast<TWinControl*>(f.Edit1)
                                    : c.Focus == 2 ? static_cast<TWinControl*>(f.Edit2)
                                                   : static_cast<TWinControl*>(f.RadioGroup1->Buttons(0));
            focusRight = f.ActiveControl() == expected;
            if (auto* e = dynamic_cast<TEdit*>(expected)) focusRight = focusRight && e->SelLength() == int(e->Text().size());
        });
        session_->AnswerModal<TCheckedDlg>([](TCheckedDlg& f) { testing::Click(*f.CancelBtn); });
        EXPECT_EQ(d->ShowModal(), mrCancel) << "the dialog stayed open after OK";
        EXPECT_EQ(resultAfterOk, mrNone);
        const auto& shown = session_->Messages();
        ASSERT_EQ(shown.size(), c.Texts.size());
        EXPECT_EQ(shown.back().Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(shown.back().Text, c.Texts.back());
        EXPECT_TRUE(focusRight) << "the faulty field has the focus, its text selected";
        EXPECT_EQ(StoredEnergy, -1);
        EXPECT_EQ(StoredSteps, -1);
        EXPECT_FALSE(StoredRamp);
        EXPECT_EQ(StoredChoice, -1);
    }
}

TEST_F(InputCheckTest, AGoodEntryStoresEveryValue) {
    auto d = MakeForm<TCheckedDlg>(nullptr);
    session_->AnswerModal<TCheckedDlg>([](TCheckedDlg& f) {
        testing::TypeText(*f.Edit1, "2*0.25");
        testing::TypeText(*f.Edit2, "1000");
        f.CheckBox1->SetChecked(true);
        f.RadioGroup1->SetItemIndex(1);
        testing::Click(*f.OKBtn);
    });
    EXPECT_EQ(d->ShowModal(), mrOk);
    EXPECT_DOUBLE_EQ(StoredEnergy, 0.5);
    EXPECT_EQ(StoredSteps, 1000);
    EXPECT_TRUE(StoredRamp);
    EXPECT_EQ(StoredChoice, 1);
    EXPECT_TRUE(session_->Messages().empty());
}

// A field the dialog showed a value in gives that value whole to Real and Expression while its text is as shown;
// a text typed in its place is read as typed.
TEST_F(InputCheckTest, AFieldLeftAsShownGivesTheValueItWasShownWith) {
    const double mass = 0.00051099895;
    for (const bool expression : {false, true}) {
        for (const char* typed : {"", "0.000512", "2*0.000256"}) {
            if (!expression && std::string(typed) == "2*0.000256") continue;
            SCOPED_TRACE(std::string(expression ? "expression " : "real ") + typed);
            StoredEnergy = -1;
            auto d = MakeForm<TRealDlg>(nullptr);
            d->Show();
            d->Edit1->ShowValue(mass, "0.000511");
            if (*typed) testing::TypeText(*d->Edit1, typed);
            TInputCheck in(*d);
            const double v = expression ? in.Expression(d->Edit1).Positive().Value() : in.Real(d->Edit1).Value();
            EXPECT_TRUE(in.Passed());
            EXPECT_EQ(v, *typed ? 0.000512 : mass);
        }
    }
    // The checks apply to a shown value as to a typed one.
    auto d = MakeForm<TRealDlg>(nullptr);
    d->Edit1->ShowValue(-mass, "-0.000511");
    session_->AnswerMessageBox(IDOK);
    TInputCheck in(*d);
    in.Real(d->Edit1).Positive();
    EXPECT_FALSE(in.Passed());
}

// A typed NaN or infinity is no value: the field's numbered message, nothing stored. The range checks refuse
// NaN and +Inf as well, whatever gave them.
TEST_F(InputCheckTest, NonFiniteNumbersAreRefused) {
    for (const char* text : {"nan", "NaN", "inf", "-inf", "infinity", "-Infinity", "1e999"}) {
        SCOPED_TRACE(text);
        session_->ClearMessages();
        auto d = MakeForm<TRealDlg>(nullptr);
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TRealDlg>([&](TRealDlg& f) {
            testing::TypeText(*f.Edit1, text);
            testing::Click(*f.OKBtn);
        });
        session_->AnswerModal<TRealDlg>([](TRealDlg& f) { testing::Click(*f.CancelBtn); });
        EXPECT_EQ(d->ShowModal(), mrCancel);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Text, ErrorCodeText(CodeBadValue));
        EXPECT_EQ(StoredEnergy, -1);
    }
    struct Case {
        double Value;
        bool Positive, NotNegative;
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{inf, false, false}, Case{-inf, false, false}, Case{nan, false, false},
                          Case{0.0, false, true}, Case{1e308, true, true}}) {
        SCOPED_TRACE(c.Value);
        auto d = MakeForm<TRealDlg>(nullptr);
        for (int k = int(c.Positive) + int(c.NotNegative); k < 2; ++k) session_->AnswerMessageBox(IDOK);
        TInputCheck positive(*d), notNegative(*d);
        TCheckedValue<double>(positive, d->Edit1, c.Value).Positive();
        TCheckedValue<double>(notNegative, d->Edit1, c.Value).NotNegative();
        EXPECT_EQ(positive.Passed(), c.Positive);
        EXPECT_EQ(notNegative.Passed(), c.NotNegative);
        session_->ClearMessages();
    }
}

}  // namespace
}  // namespace latticor
