// The compact declaration of a form's controls.
#include "platform/FormBuilder.h"

namespace latticor {

// Border style goes in before the size: bsDialog fixes the window's size, and the two client calls
// then replace that fixed size. With 290 and 110 on a form still at its initial 320 x 240 and
// without a menu, the width call leaves a client area of 290 x 240 and the height call makes it
// 290 x 110.
TFormBuilder::TFormBuilder(TForm& form, std::string name, std::string caption, int clientWidth, int clientHeight)
    : form_(form), parent_(&form) {
    form_.SetName(std::move(name));
    form_.SetCaption(std::move(caption));
    form_.SetBorderStyle(bsDialog);
    form_.SetPosition(poScreenCenter);
    form_.SetClientWidth(clientWidth);
    form_.SetClientHeight(clientHeight);
}

TFormBuilder& TFormBuilder::Border(TFormBorderStyle style) {
    form_.SetBorderStyle(style);
    return *this;
}

// Read when the form is shown: the centring positions then compute a new place, while others keep
// the one it has.
TFormBuilder& TFormBuilder::Position(TPosition position) {
    form_.SetPosition(position);
    return *this;
}

// poDesigned matters here, since a centring position would overwrite left and top when the form is
// shown. A place that runs off the screen is still moved back then.
TFormBuilder& TFormBuilder::At(int left, int top) {
    // Taken before the move, because TForm::SetBounds records the outer size as the design size
    // and no longer counts the form as sized by its client area. Setting the client size last
    // restores that, so a menu added later enlarges the window instead of shrinking the client
    // area.
    const TPoint client = form_.DesignClientSize();
    form_.SetPosition(poDesigned);
    form_.SetLeft(left);
    form_.SetTop(top);
    form_.SetClientWidth(client.X);
    form_.SetClientHeight(client.Y);
    return *this;
}

TFormBuilder& TFormBuilder::StayOnTop() {
    form_.SetFormStyle(fsStayOnTop);
    return *this;
}

TFormBuilder& TFormBuilder::Colour(TColor colour) {
    form_.SetColor(colour);
    return *this;
}

// All three properties are replaced, so leaving out style clears any style set earlier.
TFormBuilder& TFormBuilder::Font(std::string name, int height, TFontStyles style) {
    form_.Font().SetName(std::move(name));
    form_.Font().SetHeight(height);
    form_.Font().SetStyle(style);
    return *this;
}

// Returns a separate builder, so this one goes on placing controls in its own parent. A null
// parent means the form itself, and form settings called on the result still reach the same form.
TFormBuilder TFormBuilder::Inside(TWinControl* parent) const { return TFormBuilder(form_, parent ? parent : &form_); }

// Defined in this source file, so a new kind of control needs its method here too.
template <class T>
T* TFormBuilder::Make(std::string name, TBounds bounds) {
    T* c = new T(&form_, parent_);
    c->SetName(std::move(name));
    c->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    return c;
}

// Bypasses Make, which would need a width and height; the label gets no name.
TBuilt<TLabel> TFormBuilder::Label(std::string caption, int left, int top) {
    auto* l = new TLabel(&form_, parent_);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(std::move(caption));
    return TBuilt<TLabel>(l);
}

TBuilt<TLabel> TFormBuilder::Label(std::string name, std::string caption, TBounds bounds) {
    auto* l = Make<TLabel>(std::move(name), bounds);
    l->SetAutoSize(false);
    l->SetWordWrap(true);
    // Bounds are given again because Make set them before automatic sizing was off; the caption
    // then comes last, into a fixed width.
    l->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    l->SetCaption(std::move(caption));
    return TBuilt<TLabel>(l);
}

TBuilt<TStaticText> TFormBuilder::StaticText(std::string name, std::string caption, int left, int top) {
    auto* t = new TStaticText(&form_, parent_);
    t->SetName(std::move(name));
    t->SetLeft(left);
    t->SetTop(top);
    t->SetCaption(std::move(caption));
    return TBuilt<TStaticText>(t);
}

TBuilt<TStaticText> TFormBuilder::StaticText(std::string name, std::string caption, TBounds bounds) {
    auto* t = Make<TStaticText>(std::move(name), bounds);
    t->SetAutoSize(false);
    // Repeated for the same reason as in the label of fixed bounds.
    t->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    t->SetCaption(std::move(caption));
    return TBuilt<TStaticText>(t);
}

// The text is set before the caller can attach OnChange to the returned control.
TBuilt<TEdit> TFormBuilder::Edit(std::string name, TBounds bounds, std::string_view text) {
    auto* e = Make<TEdit>(std::move(name), bounds);
    e->SetText(text);
    return TBuilt<TEdit>(e);
}

TBuilt<TButton> TFormBuilder::Button(std::string name, std::string caption, TBounds bounds, int modalResult) {
    auto* b = Make<TButton>(std::move(name), bounds);
    b->SetCaption(std::move(caption));
    b->SetModalResult(modalResult);
    return TBuilt<TButton>(b);
}

TBuilt<TCheckBox> TFormBuilder::CheckBox(std::string name, std::string caption, TBounds bounds, bool checked) {
    auto* c = Make<TCheckBox>(std::move(name), bounds);
    c->SetCaption(std::move(caption));
    c->SetChecked(checked);
    return TBuilt<TCheckBox>(c);
}

TBuilt<TRadioButton> TFormBuilder::RadioButton(std::string name, std::string caption, TBounds bounds, bool checked) {
    auto* r = Make<TRadioButton>(std::move(name), bounds);
    r->SetCaption(std::move(caption));
    // False makes no call at all, so the button keeps the state it was created with.
    if (checked) r->SetChecked(true);
    return TBuilt<TRadioButton>(r);
}

TBuilt<TRadioGroup> TFormBuilder::RadioGroup(std::string name, std::string caption, TBounds bounds,
                                             std::initializer_list<std::string> items, int itemIndex) {
    auto* g = Make<TRadioGroup>(std::move(name), bounds);
    g->SetCaption(std::move(caption));
    TBuilt<TRadioGroup> built(g);
    // Items come first because the index refers to them: with items "A" and "B", index 1 selects
    // "B". The index is passed on without a range check.
    built.Items(items).ItemIndex(itemIndex);
    return built;
}

TBuilt<TGroupBox> TFormBuilder::GroupBox(std::string name, std::string caption, TBounds bounds) {
    auto* g = Make<TGroupBox>(std::move(name), bounds);
    g->SetCaption(std::move(caption));
    return TBuilt<TGroupBox>(g);
}

TBuilt<TPanel> TFormBuilder::Panel(std::string name, std::string caption, TBounds bounds) {
    auto* p = Make<TPanel>(std::move(name), bounds);
    p->SetCaption(std::move(caption));
    return TBuilt<TPanel>(p);
}

// Starts without items from the builder; chain Items before ItemIndex, since Items clears the list
// first.
TBuilt<TListBox> TFormBuilder::ListBox(std::string name, TBounds bounds) {
    return TBuilt<TListBox>(Make<TListBox>(std::move(name), bounds));
}

// Only csDropDown counts as a field for typing when a shown form looks for its first focus; the
// default csDropDownList is passed over in that search.
TBuilt<TComboBox> TFormBuilder::ComboBox(std::string name, TBounds bounds, TComboBoxStyle style) {
    auto* c = Make<TComboBox>(std::move(name), bounds);
    c->SetStyle(style);
    return TBuilt<TComboBox>(c);
}

// Unless made read-only, it can take the first focus as a typing field. The chained ReadOnly
// exists for TEdit alone, so that property is reached through the control itself.
TBuilt<TRichEdit> TFormBuilder::RichEdit(std::string name, TBounds bounds) {
    return TBuilt<TRichEdit>(Make<TRichEdit>(std::move(name), bounds));
}

TBuilt<TPaintBox> TFormBuilder::PaintBox(std::string name, TBounds bounds) {
    return TBuilt<TPaintBox>(Make<TPaintBox>(std::move(name), bounds));
}

TBuilt<TBevel> TFormBuilder::Bevel(std::string name, TBounds bounds, TBevelShape shape) {
    auto* b = Make<TBevel>(std::move(name), bounds);
    b->SetShape(shape);
    return TBuilt<TBevel>(b);
}

}  // namespace latticor
