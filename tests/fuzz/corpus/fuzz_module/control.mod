module m
graph class : DirectedGraph
uses m;
exports
	transformation unit u
realized by
	transformation unit w
	initial : (vertices > 0)
	body :
		while (r && edges < 3) do apply once r | r end;
		if (vertices > 1) then apply 2 times r < w else apply as long as possible r end
	terminal : (!r)
	end;
	transformation unit u
	initial :
	body :
		apply once w | m.w | r
	terminal :
	end
end.
