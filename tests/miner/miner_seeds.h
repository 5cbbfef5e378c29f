// Texts that the robustness test and the fuzz target start from: self and mutual inheritance,
// chains through modules, every block kind and the member forms with their odd corners.
#ifndef VQ_TESTS_MINER_SEEDS_H
#define VQ_TESTS_MINER_SEEDS_H

static const char* const kMinerSeeds[] = {
    "Class S\n  Inherits S\n  Implements I\n  Sub F(x As Integer)\n  End Sub\n  x As Integer\n"
    "  Const K = 1\n  New Event E(v As Integer)\nEnd Class\n",
    "Class A\n  Inherits B\n  Sub F()\n  End Sub\n  a As Double\nEnd Class\n"
    "Class B\n  Inherits C\n  Function F() As Integer\n  End Function\n  Implements I\nEnd Class\n"
    "Class C\n  Inherits A\n  Private Sub G()\n  End Sub\n  Const K = -5\nEnd Class\n",
    "Module M\n  Class Shape\n    Inherits Base\n    Sub Draw() Handles Event\n    End Sub\n  End Class\n"
    "  Private Class Base\n    Inherits Shape\n  End Class\n  Sub Go(Extends s As Shape, Optional n As Integer = -2.5)\n"
    "  End Sub\nEnd Module\nClass Circle\n  Inherits Shape\n  Protected Dim r(2, 3), q As Double\nEnd Class\n",
    "Interface I\n  Sub F()\n  Function G(a() As String, ByRef b As Color = &cFF0000) As Boolean\nEnd Interface\n"
    "Sub Main()\n  Declare Function Beep Lib \"snd\" Alias \"b\" (n As Short, p As CString) As Ptr\n"
    "  If True Then\n  End If\nEnd Sub\n",
    "Function Join(fields() As String, delimiter As String=) As String\nEnd Function\n"
    "Dim a, b As Integer\nConst D = Not True\n#if False\nClass Hidden\n#endif\n",
};

#endif
