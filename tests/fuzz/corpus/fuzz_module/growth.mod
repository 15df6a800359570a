module m
graph class : DirectedGraph
exports
	transformation unit u;
	transformation unit v
realized by
	transformation unit u
	initial : (vertices > 0)
	body :
		apply as long as possible s | r;
		while (x) do apply once x end
	terminal :
	end;
	transformation unit v
	initial :
	body :
		if (w) then apply once w else apply 2 times r < s end;
		while (!w && vertices < 50) do apply once s end
	terminal : (edges > 0)
	end
end.
