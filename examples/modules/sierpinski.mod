% Sierpinski triangles. Each application of the unit generation splits every
% triangle of the current generation into three (as long as possible), then
% lets the new triangles ripen into the current generation. The units g1 to
% g8 make that many generations from the start graph sierpinski/start.dg.
% Rules are found along dorvaGraphRules and this module along dorvaModules
% (both examples/modules).
module sierpinski
graph class : DirectedGraph
exports
	transformation unit generation;
	transformation unit g1;
	transformation unit g2;
	transformation unit g3;
	transformation unit g4;
	transformation unit g5;
	transformation unit g6;
	transformation unit g7;
	transformation unit g8
realized by
	transformation unit generation
	initial : (sierpinski.split)
	body :
		apply as long as possible sierpinski.split;
		apply as long as possible sierpinski.ripen
	terminal : (!sierpinski.ripen)
	end;
	transformation unit g1
	initial :
	body :
		apply once generation
	terminal :
	end;
	transformation unit g2
	initial :
	body :
		apply 2 times generation
	terminal :
	end;
	transformation unit g3
	initial :
	body :
		apply 3 times generation
	terminal :
	end;
	transformation unit g4
	initial :
	body :
		apply 4 times generation
	terminal :
	end;
	transformation unit g5
	initial :
	body :
		apply 5 times generation
	terminal :
	end;
	transformation unit g6
	initial :
	body :
		apply 6 times generation
	terminal :
	end;
	transformation unit g7
	initial :
	body :
		apply 7 times generation
	terminal :
	end;
	transformation unit g8
	initial :
	body :
		apply 8 times generation
	terminal :
	end
end.
